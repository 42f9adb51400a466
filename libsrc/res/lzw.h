// 14-bit LZW, used for compressed resources. Both directions run byte by byte
// through pluggable sources and sinks and share one work area.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Size of the work area handed to LzwSetBuffer (this is the interface; the
// layout inside is ours).
constexpr long LZW_BUFF_SIZE = 95229;

constexpr unsigned LZW_BITS = 14;
constexpr unsigned LZW_FIRST_CODE = 256;
constexpr unsigned LZW_MAX_CODE = 0x3FFD;    // last table string
constexpr unsigned LZW_RESET_CODE = 0x3FFE;
constexpr unsigned LZW_END_CODE = 0x3FFF;
constexpr unsigned LZW_TABLE_SIZE = 18041;   // prime, compressor hash slots

// Init routines are called with (argument, 0) before a run and (argument, 1)
// after it. The byte routines take no argument: a source or sink keeps what
// its init was given.
typedef void (*LzwInitFunc)(void* arg, int end);
typedef uint8_t (*LzwSourceByte)();
typedef void (*LzwSinkByte)(uint8_t b);

// Handle-based sources and sinks take the file handle as their argument.
inline void* LzwFdArg(int fd) { return reinterpret_cast<void*>(static_cast<intptr_t>(fd)); }

// Memory source: argument = pointer to the bytes.
void LzwMemSrcInit(void* arg, int end);
uint8_t LzwMemSrcGet();
// Memory source that knows its length: argument = LzwMemBounded*. Past the
// end it delivers 0xFF, which reads as end codes.
struct LzwMemBounded {
  const uint8_t* p;
  size_t len;
};
void LzwMemBoundedSrcInit(void* arg, int end);
uint8_t LzwMemBoundedSrcGet();
// Handle source: argument = file handle, already positioned. Reads 512 bytes
// at a time; past the end of the file it delivers 0xFF.
void LzwFdSrcInit(void* arg, int end);
uint8_t LzwFdSrcGet();
// Handle source that reads no more than a given number of bytes from the
// handle (argument = LzwFdBounded*); past them it delivers 0xFF.
struct LzwFdBounded {
  int fd;
  uint32_t len;
};
void LzwFdBoundedSrcInit(void* arg, int end);
uint8_t LzwFdBoundedSrcGet();
// Stream source: argument = FILE*.
void LzwFpSrcInit(void* arg, int end);
uint8_t LzwFpSrcGet();

// Memory sink: argument = pointer to the buffer.
void LzwMemSinkInit(void* arg, int end);
void LzwMemSinkPut(uint8_t b);
// Handle sink: argument = file handle; 512-byte buffer in the work area,
// flushed by the end call. LzwFdSinkFailed() tells whether a write fell short.
void LzwFdSinkInit(void* arg, int end);
void LzwFdSinkPut(uint8_t b);
bool LzwFdSinkFailed();
// Stream sink: argument = FILE*.
void LzwFpSinkInit(void* arg, int end);
void LzwFpSinkPut(uint8_t b);

// Registers the freeing of a library-owned work area at exit.
void LzwStartup();
// 0 when a work area is there (allocating one if needed), -1 when not.
int LzwAllocBuffer();
// Takes a caller's area (the caller keeps ownership): -1 when smaller than
// LZW_BUFF_SIZE, else 0.
int LzwSetBuffer(void* area, long size);
// Frees the area when the library owns it; either way none is set after.
void LzwFreeBuffer();

// Compresses srcSize bytes. The number of bytes written, or -1 when the
// output would pass destSizeMax (the sink got no more than that) or there is
// no work area.
long LzwCompress(LzwInitFunc srcInit, LzwSourceByte srcGet, void* srcArg, long srcSize,
                 LzwInitFunc sinkInit, LzwSinkByte sinkPut, void* sinkArg, long destSizeMax);

// Expands one stream. Output bytes skip .. skip + length - 1 reach the sink
// (length 0: to the end of the stream). The number of bytes given to the
// sink; 0 when there is no work area. A damaged stream ends the run.
long LzwExpand(LzwInitFunc srcInit, LzwSourceByte srcGet, void* srcArg,
               LzwInitFunc sinkInit, LzwSinkByte sinkPut, void* sinkArg, long skip, long length);

// Building blocks, exposed for the resource library and tests.
unsigned LzwReadCode(LzwSourceByte srcGet);
unsigned LzwFindSlot(unsigned prefix, uint8_t c);
// Writes code's string backwards ending just below out; answers its first
// byte's place. The code must be defined in the expander's table.
uint8_t* LzwDecodeString(uint8_t* out, unsigned code);
