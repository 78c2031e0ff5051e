// Scoped ownership of the handles the host takes: a movable block, its lock, a file or kernel
// handle, memory of the C heap and a COM pointer. Each releases what it holds when its scope ends, so that the free,
// unlock, close and release steps and their error paths are written here once.
#pragma once
#include <windows.h>
#include <cstdint>
#include <cstdlib>

// A movable block of the local heap, freed at the end of the scope unless handed on.
struct OwnedBlock {
    HLOCAL block = nullptr;

    OwnedBlock() = default;
    explicit OwnedBlock(HLOCAL owned) : block(owned) {}
    OwnedBlock(const OwnedBlock &) = delete;
    OwnedBlock &operator=(const OwnedBlock &) = delete;
    ~OwnedBlock() {
        if (block) LocalFree(block);
    }
    // The block leaves this owner: the caller frees it or hands it on.
    HLOCAL release() {
        HLOCAL handed = block;
        block = nullptr;
        return handed;
    }
    // Replaces the block with one of another size; false (the block unchanged) when it fails.
    bool resize(size_t size) {
        HLOCAL moved = LocalReAlloc(block, size, LMEM_MOVEABLE);
        if (!moved) return false;
        block = moved;
        return true;
    }
};

// A movable block locked for the scope; bytes is null when the block is null or the lock
// failed.
struct LockedBlock {
    HLOCAL block;
    uint8_t *bytes;

    explicit LockedBlock(HLOCAL locked)
        : block(locked), bytes(locked ? static_cast<uint8_t *>(LocalLock(locked)) : nullptr) {}
    LockedBlock(const LockedBlock &) = delete;
    LockedBlock &operator=(const LockedBlock &) = delete;
    ~LockedBlock() { unlock(); }
    // Ends the lock before the scope does (the block is then handed to the engine unlocked).
    void unlock() {
        if (bytes) LocalUnlock(block);
        bytes = nullptr;
    }
};

// A handle that CloseHandle closes (a file, a mutex); INVALID_HANDLE_VALUE and null hold none.
struct OwnedHandle {
    HANDLE handle = INVALID_HANDLE_VALUE;

    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE owned) : handle(owned) {}
    OwnedHandle(const OwnedHandle &) = delete;
    OwnedHandle &operator=(const OwnedHandle &) = delete;
    ~OwnedHandle() {
        if (valid()) CloseHandle(handle);
    }
    bool valid() const { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
};

// Bytes of the C heap, freed at the end of the scope; bytes is null when the allocation failed.
struct OwnedMemory {
    uint8_t *bytes;

    explicit OwnedMemory(size_t size) : bytes(static_cast<uint8_t *>(malloc(size))) {}
    OwnedMemory(const OwnedMemory &) = delete;
    OwnedMemory &operator=(const OwnedMemory &) = delete;
    ~OwnedMemory() { free(bytes); }
};

// One reference to a COM object, released at the end of the scope.
template <class Interface> struct ComReference {
    Interface *pointer = nullptr;

    ComReference() = default;
    ComReference(const ComReference &) = delete;
    ComReference &operator=(const ComReference &) = delete;
    // The reference moves to the new owner and leaves the old one empty.
    ComReference(ComReference &&from) : pointer(from.pointer) { from.pointer = nullptr; }
    ComReference &operator=(ComReference &&from) {
        if (this != &from) {
            reset();
            pointer = from.pointer;
            from.pointer = nullptr;
        }
        return *this;
    }
    ~ComReference() { reset(); }
    // Where a call that hands out a reference stores it; the one held before is released.
    Interface **out() {
        reset();
        return &pointer;
    }
    void **outVoid() { return reinterpret_cast<void **>(out()); }
    Interface *operator->() const { return pointer; }
    explicit operator bool() const { return pointer != nullptr; }
    // Cleared before the release, which may dispatch messages that look at it.
    void reset() {
        Interface *held = pointer;
        pointer = nullptr;
        if (held) held->Release();
    }
};
