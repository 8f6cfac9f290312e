/* The USB channel library qlfilo: raw bytes between a program and a printer
 * on a USB printer port, beside the spooler. The settings utility and the
 * paper size tool bind it at load time.
 *
 * On the original platform the two functions are imported by ordinal only
 * (QlWrite 1, QlRead 2) in the callee-clears calling convention; ordinals
 * and calling conventions are a detail of that platform's linker, so here
 * they are exported by name with the platform's one C convention.
 *
 * Arguments of both:
 *   reserved  always 0
 *   port      zero-terminated narrow text, the spooler's port name ("USB001")
 *   buffer    the bytes to send / room for the bytes wanted
 *   length    bytes to send / bytes wanted
 *   count     receives the bytes that went through (also on failure here;
 *             callers zero it first and must not rely on it after a failure
 *             of another implementation)
 *   timeoutMs how long the call may block; it returns within about that
 *
 * Results: nonzero on success, 0 on failure.
 *   QlWrite succeeds only when all `length` bytes were sent.
 *   QlRead succeeds when at least one byte arrived; the count may be short
 *   of `length` (the rest may follow in a further call).
 * Bytes arrive in order and unchanged. */
#ifndef TESSEL_CONTRACTS_QLFILO_H
#define TESSEL_CONTRACTS_QLFILO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QLFILO_API __attribute__((visibility("default")))

QLFILO_API int32_t QlWrite(uint32_t reserved, const char* port, const void* buffer, uint32_t length,
                           uint32_t* count, uint32_t timeoutMs);
QLFILO_API int32_t QlRead(uint32_t reserved, const char* port, void* buffer, uint32_t length, uint32_t* count,
                          uint32_t timeoutMs);

typedef int32_t (*QlWriteFn)(uint32_t, const char*, const void*, uint32_t, uint32_t*, uint32_t);
typedef int32_t (*QlReadFn)(uint32_t, const char*, void*, uint32_t, uint32_t*, uint32_t);

#ifdef __cplusplus
}
#endif

#endif
