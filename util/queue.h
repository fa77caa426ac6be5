// queue<T>: the list of every manager, factory and table. It holds pointers and
// never owns what they point to. The spare array serves filtering passes: move
// the survivors into it with PutSpare, then Swap the two arrays.
//
// Iteration by the cursor (GetFirst/GetNext) advances the cursor before handing
// an element out, and Remove adjusts it, so a caller may add or remove elements
// while it is being served and still visit every remaining element once.
//
// dequeue<char>: the first-in first-out ring of heap texts behind the root's
// posted-message queue; it never frees the texts.
#pragma once
#include <cstdlib>
#include <cstring>

#include "sys/qxdebug.h"

template <class T>
class queue {
public:
    queue() {}
    // Leaves an empty queue behind, so that a late caller during static
    // destruction (the allocator's record list) finds nothing rather than
    // freed arrays.
    ~queue() {
        free(m_first);
        free(m_second);
        m_first = m_second = m_end = m_spare_end = nullptr;
        m_count = m_spare_count = m_capacity = m_cursor = 0;
    }
    queue(const queue&) = delete;
    queue& operator=(const queue&) = delete;

    // Grows both arrays to 32, then by half again (48, 72, 108, ...).
    // Returns false when the storage could not be had.
    bool ExpandQueue() {
        int base = m_capacity;
        if (m_count > base) base = m_count;
        if (m_spare_count > base) base = m_spare_count;
        int cap = base == 0 ? 32 : base + base / 2;
        T** a = (T**)realloc(m_first, sizeof(T*) * cap);
        if (a) m_first = a;
        T** b = (T**)realloc(m_second, sizeof(T*) * cap);
        if (b) m_second = b;
        if (!a || !b) {
            // One array may have moved already: keep the end pointers valid.
            update_ends();
            CDebug::__nil__("Expand queue failed");
            return false;
        }
        m_capacity = cap;
        update_ends();
        return true;
    }

    // An element that does not fit after a failed growth is dropped.
    void PutBack(T* p) {
        if (m_count >= m_capacity && !ExpandQueue()) return;
        current()[m_count++] = p;
        update_ends();
    }

    void PutFront(T* p) {
        while (m_count >= m_capacity)
            if (!ExpandQueue()) return;
        T** a = current();
        memmove(a + 1, a, sizeof(T*) * m_count);
        a[0] = p;
        m_count++;
        update_ends();
    }

    // Adds p at its place in a queue sorted by cmp (called as qsort calls
    // it): after every element that does not sort after it, where a stable
    // sort of the whole queue would put it, for one pass from the back.
    void PutSorted(T* p, int (*cmp)(const void*, const void*)) {
        if (m_count >= m_capacity && !ExpandQueue()) return;
        T** a = current();
        int i = m_count;
        for (; i > 0 && cmp(&a[i - 1], &p) > 0; i--) a[i] = a[i - 1];
        a[i] = p;
        m_count++;
        update_ends();
    }

    void PutSpare(T* p) {
        if (m_spare_count >= m_capacity && !ExpandQueue()) return;
        spare()[m_spare_count++] = p;
        update_ends();
    }

    void Swap() {
        m_selector ^= 1;
        int c = m_count;
        m_count = m_spare_count;
        m_spare_count = c;
        m_cursor = 0;
        update_ends();
    }

    T* operator[](int i) const {
        if (i < 0 || i >= m_count) return nullptr;
        return current()[i];
    }

    T* GetBack() {
        if (m_count == 0) return nullptr;
        T* p = current()[--m_count];
        update_ends();
        return p;
    }

    void Remove(T* p) {
        T** a = current();
        int i = 0;
        while (i < m_count) {
            if (a[i] != p) {
                i++;
                continue;
            }
            memmove(a + i, a + i + 1, sizeof(T*) * (m_count - i - 1));
            if (m_cursor > 0 && i < m_cursor) m_cursor--;
            m_count--;
        }
        update_ends();
    }

    T* GetFirst() {
        m_cursor = 0;
        return GetNext();
    }

    T* GetNext() {
        if (m_cursor >= m_count) {
            m_cursor = 0;
            return nullptr;
        }
        return current()[m_cursor++];
    }

    void Sort(int (*cmp)(const void*, const void*)) {
        if (m_count > 1) qsort(current(), m_count, sizeof(T*), cmp);
    }

    int Count() const { return m_count; }
    int SpareCount() const { return m_spare_count; }
    int Capacity() const { return m_capacity; }
    int Cursor() const { return m_cursor; }
    T* Spare(int i) const { return i >= 0 && i < m_spare_count ? spare()[i] : nullptr; }

private:
    T** current() const { return m_selector ? m_second : m_first; }
    T** spare() const { return m_selector ? m_first : m_second; }
    void update_ends() {
        m_end = current() ? current() + m_count : nullptr;
        m_spare_end = spare() ? spare() + m_spare_count : nullptr;
    }

    T** m_end = nullptr;
    T** m_spare_end = nullptr;
    T** m_first = nullptr;
    T** m_second = nullptr;
    unsigned char m_selector = 0;
    int m_cursor = 0;
    int m_count = 0;
    int m_spare_count = 0;
    int m_capacity = 0;
};

template <class T>
class dequeue;

template <>
class dequeue<char> {
public:
    dequeue() {}
    virtual ~dequeue() {
        m_count = m_head = m_tail = 0;
        free(m_array);
    }
    dequeue(const dequeue&) = delete;
    dequeue& operator=(const dequeue&) = delete;

    // Returns false (and keeps nothing) when the ring could not grow.
    bool PutBack(char* p) {
        while (m_count >= m_capacity)
            if (!Extend()) return false;
        if (m_tail == m_capacity) m_tail = 0;
        m_array[m_tail++] = p;
        m_count++;
        return true;
    }

    char* GetFront() {
        if (m_count <= 0) return nullptr;
        if (m_head == m_capacity) m_head = 0;
        char* p = m_array[m_head++];
        m_count--;
        return p;
    }

    virtual bool Extend() { return ExtendQueue(); }

    bool ExtendQueue() {
        int cap = m_capacity + m_capacity / 2;
        if (cap < 32) cap = 32;
        char** a = (char**)malloc(sizeof(char*) * cap);
        if (!a) {
            CDebug::__nil__("Expand queue failed");
            return false;
        }
        if (m_count > 0) {
            int head = m_head == m_capacity ? 0 : m_head;
            int first = m_capacity - head;
            if (first > m_count) first = m_count;
            memcpy(a, m_array + head, sizeof(char*) * first);
            memcpy(a + first, m_array, sizeof(char*) * (m_count - first));
        }
        free(m_array);
        m_array = a;
        m_head = 0;
        m_tail = m_count;
        m_capacity = cap;
        return true;
    }

    int Count() const { return m_count; }
    int Capacity() const { return m_capacity; }

private:
    char** m_array = nullptr;
    int m_count = 0;
    int m_capacity = 0;
    int m_head = 0;
    int m_tail = 0;
};
