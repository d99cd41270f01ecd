#ifndef PHOTOVIEWER_LOAD_SANDBOX_H
#define PHOTOVIEWER_LOAD_SANDBOX_H

// Confines the decoding helper for the rest of its life: no new
// privileges, and a seccomp filter that allows only the system calls that
// decoding a picture from a descriptor it was given needs (the list, and
// why each call is there, in docs/architecture.md). A file open is refused
// with EACCES, a change of its own limits with EPERM, a terminal control
// with ENOTTY; any other call not listed stops the helper with SIGSYS,
// after naming the call on its standard error. A sanitizer build allows
// its runtime's calls too. False when the filter could not be loaded.
bool enterSandbox();

#endif
