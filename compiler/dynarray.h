// DynamicArray: the compiler's growable buffer. Growth that fails throws
// DynamicArray<char>::exception, which ends the process with exit code 3.
#ifndef ZR_COMPILER_DYNARRAY_H
#define ZR_COMPILER_DYNARRAY_H

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "runtime/zrruntime.h"

template <typename T> class DynamicArray {
  public:
    enum exception { OutOfMemory = 0 };

    T *data;
    int64_t size;     // elements in use
    int64_t capacity; // elements allocated
    int64_t growBy;   // spare elements kept after a reallocation
    uint32_t kind;    // element-kind code: 1 for char (informational)
    bool doubling;    // grow to twice the size, never shrink

    // A doubling array copies each element a bounded number of times however
    // large it grows; the fixed step copies the whole array every growBy
    // elements.
    explicit DynamicArray(int64_t grow = 2048, bool doubles = false)
        : data(nullptr), size(0), capacity(0), growBy(grow < 64 ? 64 : grow),
          kind(std::is_same<T, char>::value ? 1u : 0u), doubling(doubles) {
        static_assert(std::is_trivially_copyable<T>::value, "DynamicArray holds plain bytes");
    }
    ~DynamicArray() { Clear(); }
    DynamicArray(const DynamicArray &) = delete;
    DynamicArray &operator=(const DynamicArray &) = delete;

    int64_t Size() const { return size; }
    T *Data() const { return data; }

    void Clear() {
        if (data != nullptr) {
            ZR_MemFree(data);
        }
        data = nullptr;
        size = 0;
        capacity = 0;
    }

    // Capacity becomes size + growBy whenever the size outgrows it or more
    // than 2 x growBy elements lie unused; a doubling array takes twice the
    // size when that is more, and keeps what it has.
    void Reserve() {
        if (size < 1) {
            Clear();
            return;
        }
        if (size > capacity || (!doubling && capacity > size + 2 * growBy)) {
            int64_t wanted = size + (doubling && size > growBy ? size : growBy);
            void *grown = nullptr;
            if (wanted > 0 && static_cast<uint64_t>(wanted) <= UINT64_MAX / sizeof(T)) {
                grown = ZR_MemRealloc(data, static_cast<uint64_t>(wanted) * sizeof(T));
            }
            if (grown == nullptr) {
                // Keep the object consistent for the destructor that runs
                // while the exception passes.
                if (size > capacity) {
                    size = capacity;
                }
                throw DynamicArray<char>::OutOfMemory;
            }
            data = static_cast<T *>(grown);
            capacity = wanted;
        }
    }

    // Room for exactly n elements when there is less: for an array whose
    // final size is known, which doubling would overshoot. False when the
    // room cannot be had (the array is as it was).
    bool ReserveExactly(int64_t n) {
        if (n <= capacity)
            return true;
        if (static_cast<uint64_t>(n) > UINT64_MAX / sizeof(T))
            return false;
        void *grown = ZR_MemRealloc(data, static_cast<uint64_t>(n) * sizeof(T));
        if (grown == nullptr)
            return false;
        data = static_cast<T *>(grown);
        capacity = n;
        return true;
    }

    void SetSize(int64_t n) {
        size = n < 0 ? 0 : n;
        Reserve();
    }

    void PushBack(T value) {
        SetSize(size + 1);
        data[size - 1] = value;
    }

    // Returns the position clamped to 0..size, where the gap opened.
    int64_t OpenGap(int64_t position, int64_t count) {
        if (position < 0) {
            position = 0;
        }
        if (position > size) {
            position = size;
        }
        if (count <= 0) {
            return position;
        }
        int64_t oldSize = size;
        SetSize(size + count);
        if (oldSize > position) {
            memmove(data + position + count, data + position,
                    static_cast<size_t>(oldSize - position) * sizeof(T));
        }
        return position;
    }

    void InsertRange(const T *source, int64_t position, int64_t from, int64_t count) {
        if (count <= 0) {
            return;
        }
        position = OpenGap(position, count);
        memcpy(data + position, source + from, static_cast<size_t>(count) * sizeof(T));
    }

    void InsertBytes(const T *source, int64_t position, int64_t count) {
        InsertRange(source, position, 0, count);
    }

    void AppendRange(const T *source, int64_t from, int64_t count) {
        if (count > 0 && count <= capacity - size) {
            memcpy(data + size, source + from, static_cast<size_t>(count) * sizeof(T));
            size += count;
            return;
        }
        InsertRange(source, size, from, count);
    }

    void Assign(const T *source, int64_t count) {
        Clear();
        InsertBytes(source, 0, count);
    }
};

#endif
