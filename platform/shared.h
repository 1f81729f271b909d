// Pieces both host implementations of the layer share, in portable sources
// of their own: the heap's failure switch and byte counter, the frame the box
// is written in on standard error, and the quoting of a Windows command line.
#ifndef ZR_PLATFORM_SHARED_H
#define ZR_PLATFORM_SHARED_H

#include <cstdint>
#include <string>

// Counts one heap call and answers whether the failure switch of
// PlatformFailHeapAllocations fails it.
bool PlatformHeapTakeFailure(void);

// A block of oldSize bytes now holds newSize (0: made or freed): the count of
// bytes held by all heaps, and its peak.
void PlatformHeapCountBytes(uint64_t oldSize, uint64_t newSize);

// Writes the box to standard error in the frame every host uses, after what
// the program has printed; a null caption is Win32's "Error".
void PlatformWriteBoxFrame(const char *text, const char *caption);

// Appends one argument to a Windows command line, after a blank when the
// line is not empty, quoted as the C runtime's parser reads it back.
void PlatformAppendQuotedArgument(const std::string &word, std::string *line);

#endif
