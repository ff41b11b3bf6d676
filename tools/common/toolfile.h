// Whole files for the command-line tools: read or written in one call, and when that fails, the
// reason is the system's own ("cannot write out/x.flat: No such file or directory"), so that a
// missing folder, a full disk and a refused permission tell themselves apart.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace toolfile {

// The system's text of an error number ("Permission denied").
inline std::string SystemReason(int error) {
    return error != 0 ? std::string(std::strerror(error)) : std::string("an error the system did not name");
}

// "cannot read PATH: reason" with the reason of the errno at hand.
inline std::string CannotRead(const std::string& path, int error) {
    return "cannot read " + path + ": " + SystemReason(error);
}
inline std::string CannotWrite(const std::string& path, int error) {
    return "cannot write " + path + ": " + SystemReason(error);
}

// Reads the whole file into `out`; false with "cannot read PATH: reason" in `why`.
template <class Buffer>
bool ReadWhole(const std::string& path, Buffer& out, std::string* why = nullptr) {
    out.clear();
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (why) *why = CannotRead(path, errno);
        return false;
    }
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.insert(out.end(), reinterpret_cast<const uint8_t*>(buffer), reinterpret_cast<const uint8_t*>(buffer) + n);
    const int error = std::ferror(f) ? (errno != 0 ? errno : EIO) : 0;
    std::fclose(f);
    if (error != 0 && why) *why = CannotRead(path, error);
    return error == 0;
}

// An output file written piece by piece: Finish closes it and says whether every piece went out.
// A file that could not be written whole is removed, so that no half file passes for a result.
class CWriter {
public:
    explicit CWriter(std::string path) : m_path(std::move(path)) {
        errno = 0;
        m_file = std::fopen(m_path.c_str(), "wb");
        if (!m_file) m_error = errno != 0 ? errno : EIO;
    }
    ~CWriter() {
        if (m_file) std::fclose(m_file);
    }
    CWriter(const CWriter&) = delete;
    CWriter& operator=(const CWriter&) = delete;

    bool Write(const void* data, size_t size) {
        if (!m_file || m_error != 0) return false;
        errno = 0;
        if (size != 0 && std::fwrite(data, 1, size, m_file) != size) m_error = errno != 0 ? errno : EIO;
        return m_error == 0;
    }
    // False with "cannot write PATH: reason" in `why`.
    bool Finish(std::string* why = nullptr) {
        if (m_file) {
            errno = 0;
            if (std::fclose(m_file) != 0 && m_error == 0) m_error = errno != 0 ? errno : EIO;
            m_file = nullptr;
            if (m_error != 0) std::remove(m_path.c_str());
        }
        if (m_error != 0 && why) *why = CannotWrite(m_path, m_error);
        return m_error == 0;
    }

private:
    std::string m_path;
    std::FILE* m_file = nullptr;
    int m_error = 0;
};

// Replaces the file with the bytes; false with "cannot write PATH: reason" in `why`.
inline bool WriteWhole(const std::string& path, const void* data, size_t size, std::string* why = nullptr) {
    CWriter writer(path);
    writer.Write(data, size);
    return writer.Finish(why);
}
template <class Bytes>
bool WriteWhole(const std::string& path, const Bytes& bytes, std::string* why = nullptr) {
    return WriteWhole(path, bytes.data(), bytes.size(), why);
}

}  // namespace toolfile
