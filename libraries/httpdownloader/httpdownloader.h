// The HTTPDownloader library: one HTTP GET or POST at a time on a worker thread, polled by the
// script, whose answer body is taken whole as text or read from the front as little-endian
// values; with two conversions between cp932 and UTF-8 and a letter-pair encoding that carries
// any bytes as capital letters.
//
// "https://" addresses go through TLS with the peer's certificate checked (port 443 unless the
// address names one); "http://" ones, and addresses without a scheme, are plain (port 80).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/thread/event.h"
#include "foundation/thread/thread.h"
#include "libraries/httpdownloader/httpdownloadertable.h"
#include "vm/hllvalue.h"

namespace httpdownloader {

// The longest reply body kept. The body is held whole and read by script calls, a value at a
// time; a reply that states a longer length is refused before its body, and one that sends more
// is stopped there. Either fails the request with the body emptied.
inline constexpr uint64_t kMaxResponseBytes = 64u << 20;

// An address taken apart. The scheme "http://" or "https://" (exact case) is dropped; the host
// runs to the first '/', the object is what follows that '/'. A ':' in the host part starts the
// port, read as "%u" reads it (no digits: 0, the scheme's own port; a value beyond 65535 cannot
// be used and the request fails).
struct SURLParts {
    bool tls = false;
    std::string host;
    uint32_t port = 80;
    std::string object;
};
SURLParts SplitURL(const std::string& url);

// The answer body: the worker appends, the script consumes from the front. Every member takes
// the lock, so the size may be asked while the worker writes.
class CResponse {
public:
    void Clear();
    // False when the memory left cannot hold the bytes: the body is then emptied, and stays
    // refused until the next Clear.
    bool Append(const void* data, size_t size);
    bool Overflowed() const;
    size_t Size() const;
    // The whole body as text (up to its first NUL); the body is emptied.
    std::string TakeText();
    // Each takes its value from the front and removes its bytes; false, nothing removed, when
    // the body is too short (no NUL for the string).
    bool ReadByte(int32_t& value);
    bool ReadInt(int32_t& value);
    bool ReadFloat(float& value);
    bool ReadString(std::string& text);

private:
    template <class F>
    bool ReadFront(F read);

    mutable std::mutex m_lock;
    std::vector<uint8_t> m_bytes;
    size_t m_front = 0;  // bytes already consumed
    bool m_overflowed = false;
};

class CHTTPDownloader {
public:
    CHTTPDownloader() = default;
    // Cancels a running request and waits for its worker.
    ~CHTTPDownloader();
    CHTTPDownloader(const CHTTPDownloader&) = delete;
    CHTTPDownloader& operator=(const CHTTPDownloader&) = delete;

    // Cancel any running request, empty the body, start the worker. False when the cancel
    // event or the thread cannot be made.
    bool StartGet(const std::string& url);
    bool StartPost(const std::string& url, const std::string& postData);
    // True while the worker runs; otherwise finishes it.
    bool IsDownloading();
    // Signals a running worker to stop, waits for it and closes it.
    void Stop();
    size_t GetResponseSize() const { return m_response.Size(); }
    // True while the worker runs (the readers then refuse).
    bool IsRunning() const { return m_thread.IsRunning(); }
    CResponse& Response() { return m_response; }

private:
    bool Start(const std::string& url, bool post, const std::string& postData);

    thread::CThread m_thread;
    thread::CEvent m_cancel;
    std::string m_url;
    bool m_post = false;
    std::string m_postData;
    CResponse m_response;
};

// Letter pairs: each byte b becomes 'A' + b / 26 and 'A' + b % 26.
std::string EncodeLetterPairs(const std::string& text);
// Each pair (c, d) becomes (c * 26 + d + 37) mod 256 (the inverse for capital letters). False,
// `text` unchanged, for an odd length.
bool DecodeLetterPairs(const std::string& text, std::string& bytes);

// Component start-up: drops any previous downloader (cancelling its request) and makes a new
// one; true.
bool CreateHTTPDownloader();
// Teardown (also before a restart): cancels and waits for a running request.
void ReleaseHTTPDownloader();
CHTTPDownloader* GetHTTPDownloader();

vormelvm::CHLLValue* Dispatch(vormelvm::CHLLValue* result, uint32_t function, std::vector<vormelvm::CHLLArg>& args);

// Installs "HTTPDownloader" into the binding's table of built-in libraries.
bool RegisterHTTPDownloaderLibrary();

}  // namespace httpdownloader
