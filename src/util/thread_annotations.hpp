#pragma once
// Clang's thread-safety analysis: which lock guards which member, which lock a
// function needs held, and the order locks are taken in. The clang build checks
// them (-Wthread-safety); other compilers read them as nothing.
#if defined(__clang__)
#define VEXLON_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VEXLON_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) VEXLON_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY VEXLON_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) VEXLON_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) VEXLON_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) VEXLON_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) VEXLON_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define REQUIRES(...) VEXLON_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) VEXLON_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
#define ACQUIRE(...) VEXLON_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ACQUIRE_SHARED(...) VEXLON_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define RELEASE(...) VEXLON_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define RELEASE_SHARED(...) VEXLON_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
#define RELEASE_GENERIC(...) VEXLON_THREAD_ANNOTATION(release_generic_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) VEXLON_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) VEXLON_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) VEXLON_THREAD_ANNOTATION(assert_capability(x))
#define RETURN_CAPABILITY(x) VEXLON_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS VEXLON_THREAD_ANNOTATION(no_thread_safety_analysis)
