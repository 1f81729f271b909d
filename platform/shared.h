// Pieces both host implementations of the layer share, in portable sources
// of their own: the heap's failure switch and byte counter, and the frame the
// box is written in on standard error.
#ifndef ZR_PLATFORM_SHARED_H
#define ZR_PLATFORM_SHARED_H

#include <cstdint>

// Counts one heap call and answers whether the failure switch of
// PlatformFailHeapAllocations fails it.
bool PlatformHeapTakeFailure(void);

// A block of oldSize bytes now holds newSize (0: made or freed): the count of
// bytes held by all heaps, and its peak.
void PlatformHeapCountBytes(uint64_t oldSize, uint64_t newSize);

// Writes the box to standard error in the frame every host uses, after what
// the program has printed; a null caption is Win32's "Error".
void PlatformWriteBoxFrame(const char *text, const char *caption);

#endif
