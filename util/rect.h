// _RECT: the rectangle of every interface of the engine, four signed 32-bit
// integers in the order left, top, right, bottom. Right and bottom are
// exclusive, so a rectangle with left == right or top == bottom is empty.
// Plain data on purpose: it is filled by sscanf-based parsers, copied by value
// and kept in queues of pointers.
#pragma once
#include <cstdint>

struct _RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
