// What every command-line tool of tamsel does alike: --help prints the usage on standard output
// and exits 0; --version prints one line and exits 0; a bad command line prints one line saying
// why (and where to look) on standard error and exits 2; any other failure prints one line
// "tool: reason" on standard error and exits 1, running out of memory included (RunGuarded).
#pragma once

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>

namespace toolcli {

inline constexpr const char* kVersion = "1.0";

class CTool {
public:
    CTool(const char* name, const char* usage) : m_name(name), m_usage(usage) {}

    // True when the command line asks for help or the version (anywhere for --help and -h,
    // as the only argument for --version); `status` is then the exit status, after the answer.
    bool AnswersStandardOptions(int argc, char** argv, int& status) const {
        for (int i = 1; i < argc; ++i) {
            const std::string_view arg = argv[i];
            if (arg == "--help" || arg == "-h") {
                std::fputs(m_usage, stdout);
                status = 0;
                return true;
            }
        }
        if (argc == 2 && std::string_view(argv[1]) == "--version") {
            std::printf("%s (tamsel) %s\n", m_name, kVersion);
            status = 0;
            return true;
        }
        return false;
    }

    // A bad command line: the reason, a pointer to --help; exit status 2.
    int BadCommandLine(const std::string& reason) const {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", m_name, reason.c_str(), m_name);
        return 2;
    }
    // Any other failure; exit status 1.
    int Fail(const std::string& reason) const {
        std::fprintf(stderr, "%s: %s\n", m_name, reason.c_str());
        return 1;
    }
    const char* Name() const { return m_name; }

private:
    const char* m_name;
    const char* m_usage;
};

// Runs a tool's body. An exception it lets out (above all running out of memory on an input that
// asks for too much) ends the tool as any other failure does, with one line and status 1, never
// with an abort. The line is written without allocating.
template <typename Body>
int RunGuarded(const char* name, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory: the input asks for more than this machine can hold\n", name);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: stopped by an unexpected error: %s\n", name, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: stopped by an unexpected error\n", name);
    }
    return 1;
}

}  // namespace toolcli
