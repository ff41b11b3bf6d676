// libjpeg error handling shared by the JPEG decoder and encoder: an error jumps back to the
// caller's setjmp instead of ending the process, and messages go to the trace output.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace jpegerror {

struct SErrorManager {
    jpeg_error_mgr base;  // first, so the library's pointer is ours
    std::jmp_buf jump;
    // Set when the library warned that the file or a scan's data ended early; it then goes on
    // with padding, which would give a partly grey picture.
    bool sawIncompleteData = false;
    // The error that ended the work, as the library words it.
    char message[JMSG_LENGTH_MAX] = {};
};

// Fills the manager with the library's standard routines, then replaces error exit, message
// output and message emission; returns the pointer to store in cinfo.err.
jpeg_error_mgr* Install(SErrorManager* manager);

}  // namespace jpegerror
