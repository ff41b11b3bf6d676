// Seeds for textfile_fuzz: CR LF and LF lines, a lone CR, a NUL inside a line, no final line feed,
// and lines that end on either side of the reader's 64 KiB buffer.
#include <string>

#include "fuzz/seeds/seedwriter.h"
#include "libraries/textfile/textfile.h"

int main(int argc, char** argv) {
    const std::string dir = seedwriter::Folder(argc, argv);
    seedwriter::Write(dir, "crlf", std::string("one\r\ntwo\r\n"));
    seedwriter::Write(dir, "lf-no-final", std::string("one\ntwo\nthree"));
    seedwriter::Write(dir, "lone-cr-and-nul", std::string("a\rb\nc\0d\n\n", 10));
    const size_t buffer = textfile::CTextFileReader::kBufferSize;
    for (const size_t at : {buffer - 1, buffer}) {
        std::string text(buffer + 100, 'x');
        text[at] = '\n';
        text[at - 1] = '\r';
        seedwriter::Write(dir, "line-end-at-" + std::to_string(at), text);
    }
    return 0;
}
