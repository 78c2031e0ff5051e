// A first-in first-out queue of at most N records in a fixed array, for state that must not
// allocate (the window's held commands, the log of posted requests). Pure: no windows.h.
#pragma once
#include <cstddef>

template <class T, size_t N> struct FixedQueue {
    T entries[N];
    size_t first;
    size_t count;
};

template <class T, size_t N> T &queueAt(FixedQueue<T, N> &queue, size_t index) {
    return queue.entries[(queue.first + index) % N];
}

// False, and nothing added, when the queue is full.
template <class T, size_t N> bool queuePushBack(FixedQueue<T, N> &queue, const T &entry) {
    if (queue.count == N) return false;
    queueAt(queue, queue.count) = entry;
    ++queue.count;
    return true;
}

template <class T, size_t N> bool queuePushFront(FixedQueue<T, N> &queue, const T &entry) {
    if (queue.count == N) return false;
    queue.first = (queue.first + N - 1) % N;
    ++queue.count;
    queueAt(queue, 0) = entry;
    return true;
}

// Removes the first n entries (all of them when there are fewer).
template <class T, size_t N> void queueDropFront(FixedQueue<T, N> &queue, size_t n) {
    if (n > queue.count) n = queue.count;
    queue.first = (queue.first + n) % N;
    queue.count -= n;
}

template <class T, size_t N> bool queuePopFront(FixedQueue<T, N> &queue, T *out) {
    if (queue.count == 0) return false;
    *out = queueAt(queue, 0);
    queueDropFront(queue, 1);
    return true;
}
