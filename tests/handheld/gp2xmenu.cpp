// Stand-in for the console's menu program "/usr/gp2x/gp2xmenu" in the console
// program's test (console_run.sh): it leaves a mark in its working directory,
// "gp2xmenu.mark" with that directory and the name it was started by, and ends
// with status 0, as the menu would take over the console.
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    char cwd[512];
    if (!getcwd(cwd, sizeof cwd)) return 1;
    FILE* mark = fopen("gp2xmenu.mark", "w");
    if (!mark) return 1;
    fprintf(mark, "cwd %s\nargv0 %s\n", cwd, argc > 0 ? argv[0] : "");
    return fclose(mark) == 0 ? 0 : 1;
}
