/*
 * Routes libjpeg's callbacks through one SErrorManager. Install puts the three handlers into the
 * library's table, and a handler that needs the extra fields casts cinfo->err back to the whole
 * struct. The caller must run Install and then setjmp on jump before other library calls, because
 * an error leaves through that jump.
 */
#include "cg/decodecg/jpegerror.h"

#include <string>

#include <jerror.h>

#include "foundation/common/trace.h"

namespace jpegerror {

namespace {

void OutputMessage(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX] = {};
    cinfo->err->format_message(cinfo, text);
    common::TraceOutputLine(std::string("libjpeg: ") + text);
}

// Warnings come with level -1; trace messages, level 0 and up, are dropped.
void EmitMessage(j_common_ptr cinfo, int level) {
    auto* manager = reinterpret_cast<SErrorManager*>(cinfo->err);
    if (level < 0) {
        const int code = manager->base.msg_code;
        if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) manager->sawIncompleteData = true;
        // Like the library: the first warning is shown, later ones only counted.
        if (manager->base.num_warnings == 0) OutputMessage(cinfo);
        manager->base.num_warnings++;
    }
}

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    OutputMessage(cinfo);
    cinfo->err->format_message(cinfo, reinterpret_cast<SErrorManager*>(cinfo->err)->message);
    std::longjmp(reinterpret_cast<SErrorManager*>(cinfo->err)->jump, 1);
}

}  // namespace

jpeg_error_mgr* Install(SErrorManager* manager) {
    // Must come first: it fills the whole table, including the three entries replaced below.
    jpeg_std_error(&manager->base);
    manager->base.error_exit = ErrorExit;
    manager->base.output_message = OutputMessage;
    manager->base.emit_message = EmitMessage;
    manager->sawIncompleteData = false;
    manager->message[0] = 0;
    return &manager->base;
}

}  // namespace jpegerror
