#pragma once

namespace brelvanix::test
{
// Bytes that operator new has handed out in this test program and operator delete has not taken
// back yet, on every thread. Counted by the program's own operator new and delete (HeapCounter.cpp),
// so it reads the same with the C library's allocator and with a sanitizer's, where the C library's
// statistics (mallinfo2) read 0.
long long heapBytesInUse();
} // namespace brelvanix::test
