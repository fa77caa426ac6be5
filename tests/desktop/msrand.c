/* The random sequence of the Windows C library, for the Linux program: the
 * desktop test preloads this into korvalin so that both builds draw the same
 * stones from their unseeded rand and their frames can be compared. */
static unsigned int seed = 1;

int rand(void) {
    seed = seed * 214013u + 2531011u;
    return (int)((seed >> 16) & 0x7FFF);
}

void srand(unsigned int s) { seed = s; }
