/* libjpeg's internal configuration for the WebAssembly build. */
#define BUILD  "tormelin-wasm"
#undef inline
#define INLINE  __inline__ __attribute__((always_inline))
#define THREAD_LOCAL  __thread
#define PACKAGE_NAME  "libjpeg-turbo"
#define VERSION  "2.1.5"
/* 32-bit WebAssembly has a four-byte size_t. */
#define SIZEOF_SIZE_T  4
#define HAVE_BUILTIN_CTZL
#if defined(__has_attribute)
#if __has_attribute(fallthrough)
/* The semicolon is part of the macro, so uses write none, and the empty versions below leave
   nothing behind. */
#define FALLTHROUGH  __attribute__((fallthrough));
#else
#define FALLTHROUGH
#endif
#else
#define FALLTHROUGH
#endif
