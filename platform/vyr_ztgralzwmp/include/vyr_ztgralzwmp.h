/* libvyr_ztgralzwmp: LZW decoding for the PDF engine's codec library.
 *
 * Both decoders allocate their output and hand it back through *out and
 * *outLength; the caller releases it with freeMem. They return the number of
 * coded bytes they consumed, so that the caller can judge what follows the
 * code stream:
 *   - after the end-of-data code: the bytes up to and including the byte that
 *     holds its last bit;
 *   - at the end of the data without an end-of-data code: all of them;
 *   - at a code that cannot be decoded (a code above the next free table
 *     entry, or a table code before any string exists): the bytes that hold
 *     the codes decoded before it, so the bad code lies in the bytes that
 *     follow. What was decoded before it is handed back.
 * A negative result means bad arguments or exhausted memory; *out is then
 * null and *outLength 0. The decoded size is bounded by the int result
 * record (at most 0x7FFFFFFE bytes; more is treated as exhausted memory),
 * and by maxLength in the ...Max forms: a few kilobytes of codes can stand
 * for gigabytes, and a caller that holds decoded data whole names how much
 * it can take. The buffer comes from malloc (freeMem is free) and always
 * has room for one byte more than *outLength.
 */
#ifndef VYR_ZTGRALZWMP_H
#define VYR_ZTGRALZWMP_H

#ifdef __cplusplus
extern "C" {
#endif

/* PDF LZWDecode data: 9- to 12-bit codes, the most significant bit first,
 * Clear 256, end of data 257. earlyChange 1 (the PDF default) widens the
 * codes one entry early; 0 widens them when the table reaches 512, 1024 and
 * 2048 entries. Any other value is taken as 1. */
int DecodePdfData2(const unsigned char* data, int count, unsigned char** out, int* outLength,
                   int earlyChange);

/* GIF-style LZW: codes stored the least significant bit first, starting at
 * minCodeSize + 1 bits, Clear 1 << minCodeSize, end of information Clear + 1,
 * at most 12 bits, widened when the table reaches the code width's range.
 * data is the bare code stream (sub-block length bytes already removed).
 * minCodeSize outside 2 to 8 is taken as 8. With width and height both
 * positive decoding stops once width x height pixels are out. */
int DecodeGifDataBuf(const unsigned char* data, int count, int width, int height, int minCodeSize,
                     unsigned char** out, int* outLength);

/* DecodePdfData2 and DecodeGifDataBuf whose data may decode to at most
 * maxLength bytes; more fails as exhausted memory does. */
int DecodePdfData2Max(const unsigned char* data, int count, unsigned char** out, int* outLength,
                      int earlyChange, int maxLength);
int DecodeGifDataBufMax(const unsigned char* data, int count, int width, int height,
                        int minCodeSize, unsigned char** out, int* outLength, int maxLength);

/* Releases a buffer handed back by either decoder and sets *p to null; a
 * null p or *p is ignored. */
void freeMem(unsigned char** p);

#ifdef __cplusplus
}
#endif

#endif
