// One HTTP request at a time per call, run on the calling thread (libcurl). "https" goes through
// TLS with the peer's certificate and host name checked against the trusted authorities;
// "http" is plain. Redirects are followed (at most 10, to http and https only); the status of
// the answer is not examined: the body of an error page is delivered like any other.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::http {

struct Request {
    bool tls = false;
    // Letters, digits, '-', '.' and '_' only; anything else is refused before a connection.
    std::string host;
    uint16_t port = 0;   // 0: the scheme's own (80, 443)
    std::string object;  // the request target without its leading '/', query included
    bool post = false;
    std::string body;                  // sent with POST, also when empty
    std::vector<std::string> headers;  // "Name: value" lines
    std::string userAgent;
    std::string referer;  // empty: none
    // The most body bytes taken; 0: no bound. A reply that states a longer length is refused
    // before its body is read, and one that sends more stops there.
    uint64_t maxBodyBytes = 0;
};

// The bounds in time of every request. The connection (name lookup, TCP and TLS handshakes) must
// be made within kConnectLimit; after that, a transfer that moves fewer than
// kStallBytesPerSecond bytes a second for kStallLimit in a row (nothing at all, or a trickle)
// fails. Either is a Failed result with its reason.
inline constexpr std::chrono::seconds kConnectLimit{30};
inline constexpr std::chrono::seconds kStallLimit{30};
inline constexpr long kStallBytesPerSecond = 64;

// TooLarge: the reply passed maxBodyBytes (what arrived of it was delivered).
enum class Result { Complete, Cancelled, Failed, TooLarge };

// Runs the request. Each piece of the body goes to onData as it arrives. `cancelled` is asked
// before each piece and while the transfer waits (connecting, sending, a silent peer, at least
// once a second); once it says true the transfer stops and the result is Cancelled. On Failed,
// `error` (when given) says why. Bytes of the object that cannot stand in a request line
// (controls, space, '#', and bytes from 0x7F up) are sent percent-encoded; the rest as given.
// What onData or `cancelled` throws ends the transfer and leaves Perform once libcurl has
// returned (it cannot pass through libcurl itself).
Result Perform(const Request& request, const std::function<void(const void* data, size_t size)>& onData,
               const std::function<bool()>& cancelled, std::string* error = nullptr);

// Tests: shorter bounds in time than kConnectLimit and kStallLimit (zero: those again).
void SetTimeLimitsForTests(std::chrono::milliseconds connect, std::chrono::seconds stall);

// Tests: the PEM file of the authorities https peers are checked against, in place of the
// system's; empty goes back to the system's.
void SetTrustedAuthoritiesForTests(std::string pemFile);

}  // namespace platform::http
