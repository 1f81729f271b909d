// DynamicArray: the compiler's growable buffer. Growth that fails throws
// DynamicArray<T>::exception, which ends the process with exit code 3.
#ifndef ZR_COMPILER_DYNARRAY_H
#define ZR_COMPILER_DYNARRAY_H

#include <cstdint>

template <typename T>
class DynamicArray {
public:
    enum exception { OutOfMemory = 0 };
    // (members completed by the source reader)
};

#endif
