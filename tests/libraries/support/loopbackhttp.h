// A small HTTP/1.1 server on 127.0.0.1 for download tests: it records each request (line,
// headers, body) and answers from a table of replies by request target, optionally through TLS.
// A reply may hold after its first part until the test releases it, so a test can look at a
// transfer while it runs. Everything stops when the server goes.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace loopbackhttp {

// Serves canned HTTP replies to real client sockets on the loopback interface, so that a test can
// steer a transfer and look at what was asked. An acceptor thread gives each connection a thread
// of its own, which reads one request, records it, answers from the reply and flood tables and
// closes. Tests fill those tables and read the record from their own thread, so one mutex guards
// the tables, the record and the flags, and one condition variable announces a new request, a
// release and the stop. A reply must be registered before the client asks for it, because the
// tables are looked up once per request.
struct SRequest {
    std::string method, target;
    std::vector<std::string> headers;  // "Name: value", as sent
    std::string body;

    // Compares the whole line, case and spacing included: "Range: bytes=5-" is not found by
    // "range: bytes=5-".
    bool HasHeader(const std::string& line) const {
        for (const std::string& h : headers)
            if (h == line) return true;
        return false;
    }
    bool HasHeaderNamed(const std::string& name) const {
        // The colon is part of the comparison, so "Content" does not match "Content-Length: 5";
        // the size test makes sure there is a character after the name to compare.
        for (const std::string& h : headers)
            if (h.size() > name.size() && h.compare(0, name.size() + 1, name + ":") == 0) return true;
        return false;
    }
};

// The stated Content-Length is the sum of the parts, so {"abc", "de"} announces 5 bytes even while
// the second part is held or delayed.
struct SReply {
    std::string status = "200 OK";
    std::vector<std::string> parts;  // the body, sent part by part
    bool holdAfterFirstPart = false;
    std::chrono::milliseconds pauseBetweenParts{0};  // a trickle
};

// A reply without end (until the client goes or the server stops): header lines after the status
// line, or the stated Content-Length ("none": no such header) and body bytes.
struct SFlood {
    // Sent as given, so it may disagree with the bytes that follow; it goes unused when headers is
    // true.
    std::string statedLength;
    // When true the header section never ends and no body is sent; when false filler follows the
    // reply's own parts.
    bool headers;
};

class CServer {
public:
    // With a certificate and key (PEM files) the server speaks TLS.
    explicit CServer(const std::string& certificate = "", const std::string& key = "") {
        // MSG_NOSIGNAL in Send covers plain sockets only; writes made inside OpenSSL rely on this
        // process-wide setting.
        std::signal(SIGPIPE, SIG_IGN);  // a client that goes away must not end the test
        if (!certificate.empty()) {
            m_tls = SSL_CTX_new(TLS_server_method());
            // An early return here or below leaves the port 0 and no acceptor running. The
            // destructor copes with that because it tests the thread, the socket and the TLS
            // context separately.
            if (!m_tls || SSL_CTX_use_certificate_file(m_tls, certificate.c_str(), SSL_FILETYPE_PEM) != 1 ||
                SSL_CTX_use_PrivateKey_file(m_tls, key.c_str(), SSL_FILETYPE_PEM) != 1)
                return;
        }
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The address asks for port 0, so the system picks a free one and getsockname reads it
        // back; parallel test runs therefore do not collide.
        if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_listen, 16) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { AcceptLoop(); });
    }
    ~CServer() {
        {
            // The flag is set under the lock so that a thread between testing its wait condition
            // and going to sleep cannot miss the notification.
            std::lock_guard lk(m_lock);
            m_stopping = true;
        }
        m_changed.notify_all();
        // The acceptor is joined first: after that nothing can add to m_connections while it is
        // walked. The socket and the TLS context go last, since the threads use them until they
        // end.
        if (m_acceptor.joinable()) m_acceptor.join();
        for (std::thread& t : m_connections) t.join();
        if (m_listen >= 0) close(m_listen);
        if (m_tls) SSL_CTX_free(m_tls);
    }
    CServer(const CServer&) = delete;
    CServer& operator=(const CServer&) = delete;

    // From now on every connection is accepted and held open without a byte read or sent (not
    // even a TLS handshake), until the server goes.
    void Silence() {
        // Serve looks at the flag once, at the start of a connection, so connections already being
        // served carry on.
        std::lock_guard lk(m_lock);
        m_silent = true;
    }
    uint16_t Port() const { return m_port; }
    // Adds the slash that Answer strips again: Url("a.bin") is requested as "/a.bin" and looked up
    // as "a.bin".
    std::string Url(const std::string& target) const {
        return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + "/" + target;
    }
    void Reply(const std::string& target, SReply reply) {
        std::lock_guard lk(m_lock);
        // A second reply for the same target replaces the first; a request already being answered
        // keeps its own copy.
        m_replies[target] = std::move(reply);
    }
    void Flood(const std::string& target, SFlood flood) {
        std::lock_guard lk(m_lock);
        // The status line and any first parts still come from the Reply of the same target;
        // without one, the flood goes out under the 404 status.
        m_floods[target] = std::move(flood);
    }
    // Held replies go on.
    void Release() {
        {
            std::lock_guard lk(m_lock);
            // Never reset, so replies that would hold later run straight through.
            m_released = true;
        }
        m_changed.notify_all();
    }
    std::vector<SRequest> Requests() {
        std::lock_guard lk(m_lock);
        return m_requests;
    }
    // Waits (bounded) until n requests have arrived.
    bool WaitForRequests(size_t n) {
        std::unique_lock lk(m_lock);
        // A stop also ends the wait, hence the second look at the count: only the requests
        // themselves make the answer true.
        return m_changed.wait_for(lk, std::chrono::seconds(20), [&] { return m_requests.size() >= n || m_stopping; }) &&
               m_requests.size() >= n;
    }

private:
    struct SConnection {
        int fd;
        SSL* ssl;
        bool Send(const std::string& data) {
            // True only when all the data was taken; an error, a timeout or a client that has gone
            // gives false, and the callers then give up on the connection.
            if (ssl) return SSL_write(ssl, data.data(), static_cast<int>(data.size())) > 0;
            return send(fd, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
        }
        long Receive(char* buffer, size_t size) {
            // Zero or less means closed, failed or timed out, for both kinds of connection.
            if (ssl) return SSL_read(ssl, buffer, static_cast<int>(size));
            return recv(fd, buffer, size, 0);
        }
    };

    void AcceptLoop() {
        for (;;) {
            {
                std::lock_guard lk(m_lock);
                if (m_stopping) return;
            }
            pollfd p{m_listen, POLLIN, 0};
            // Waking every 20 ms lets the loop see m_stopping without a connection having to
            // arrive.
            if (poll(&p, 1, 20) <= 0) continue;
            const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            m_connections.emplace_back([this, fd] { Serve(fd); });
        }
    }

    void Serve(int fd) {
        {
            std::unique_lock lk(m_lock);
            if (m_silent) {
                // There is no time limit here; the destructor's notification is what ends the wait
                // and closes the socket.
                m_changed.wait(lk, [&] { return m_stopping; });
                lk.unlock();
                close(fd);
                return;
            }
        }
        timeval timeout{5, 0};  // a client that never sends does not keep the test alive
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);  // nor one that stops reading
        SConnection c{fd, nullptr};
        if (m_tls) {
            c.ssl = SSL_new(m_tls);
            SSL_set_fd(c.ssl, fd);
            // A client that refuses the certificate ends here, so its attempt never shows up in
            // Requests().
            if (SSL_accept(c.ssl) != 1) {
                SSL_free(c.ssl);
                close(fd);
                return;
            }
        }
        SRequest request;
        if (Read(c, request)) Answer(c, request);
        if (c.ssl) {
            // Sends the TLS closing alert, by which a client can tell a finished body from a cut
            // one when no length was stated.
            SSL_shutdown(c.ssl);
            SSL_free(c.ssl);
        }
        close(fd);
    }

    bool Read(SConnection& c, SRequest& request) {
        std::string data;
        char buffer[4096];
        size_t end;
        // The search runs over everything received so far, so a blank line split between two reads
        // is still found. What follows it is the start of the body.
        while ((end = data.find("\r\n\r\n")) == std::string::npos) {
            const long n = c.Receive(buffer, sizeof buffer);
            if (n <= 0) return false;
            data.append(buffer, static_cast<size_t>(n));
        }
        size_t at = data.find("\r\n");
        const std::string line = data.substr(0, at);
        const size_t space = line.find(' ');
        request.method = line.substr(0, space);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from
        // position 4, "/a".
        request.target = line.substr(space + 1, line.rfind(' ') - space - 1);
        size_t contentLength = 0;
        // Each turn starts at the line break before a header and moves to the one after it; the
        // last header's break is the one at end, which stops the loop.
        while (at < end) {
            const size_t next = data.find("\r\n", at + 2);
            std::string header = data.substr(at + 2, next - at - 2);
            // 16 is the length of "Content-Length: ". The match is case-sensitive, and without
            // such a header the body is whatever came along with the headers.
            if (header.rfind("Content-Length: ", 0) == 0) contentLength = std::stoul(header.substr(16));
            if (!header.empty()) request.headers.push_back(std::move(header));
            at = next;
        }
        request.body = data.substr(end + 4);
        // Bytes that arrived with the headers count: with 4 of 10 already here, only the remaining
        // 6 are waited for.
        while (request.body.size() < contentLength) {
            const long n = c.Receive(buffer, sizeof buffer);
            if (n <= 0) return false;
            request.body.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }

    void Answer(SConnection& c, const SRequest& request) {
        // Used when the target is not in m_replies.
        SReply reply{"404 Not Found", {"no such target"}, false};
        std::optional<SFlood> flood;
        {
            std::lock_guard lk(m_lock);
            // Recorded before a byte is sent, so WaitForRequests can return while the reply is
            // still held. The reply is copied under the same lock and sent without it, which keeps
            // other connections and the test free to go on.
            m_requests.push_back(request);
            std::string target = request.target.substr(request.target.empty() ? 0 : 1);
            if (auto r = m_replies.find(target); r != m_replies.end()) reply = r->second;
            if (auto f = m_floods.find(target); f != m_floods.end()) flood = f->second;
        }
        m_changed.notify_all();
        size_t length = 0;
        for (const std::string& p : reply.parts) length += p.size();
        const std::string stated = flood ? flood->statedLength : std::to_string(length);
        if (flood && flood->headers) {
            if (!c.Send("HTTP/1.1 " + reply.status + "\r\n")) return;
            const std::string line = "X-Filler: " + std::string(1000, 'h') + "\r\n";
            // The blank line that ends the headers is never sent, so the client keeps reading
            // header lines.
            while (!Stopping() && c.Send(line)) {
            }
            return;
        }
        if (!c.Send("HTTP/1.1 " + reply.status + "\r\n" +
                    (stated == "none" ? std::string() : "Content-Length: " + stated + "\r\n") +
                    "Connection: close\r\n\r\n"))
            return;
        for (size_t i = 0; i < reply.parts.size(); ++i) {
            if (i > 0 && reply.pauseBetweenParts.count() > 0) {
                std::unique_lock lk(m_lock);
                // Waiting on the condition instead of sleeping lets the destructor cut a long
                // pause short; the predicate keeps other notifications from shortening it.
                if (m_changed.wait_for(lk, reply.pauseBetweenParts, [&] { return m_stopping; })) return;
            }
            if (!c.Send(reply.parts[i])) return;
            if (i == 0 && reply.holdAfterFirstPart) {
                std::unique_lock lk(m_lock);
                // The first part is already out, so the client has a partial body for as long as
                // this waits.
                m_changed.wait(lk, [&] { return m_released || m_stopping; });
                if (m_stopping) return;
            }
        }
        if (flood) {
            const std::string filler(64 * 1024, 'x');
            while (!Stopping() && c.Send(filler)) {
            }
        }
    }

    bool Stopping() {
        // Takes the lock itself, so it must not be called with m_lock held: the mutex is not
        // recursive.
        std::lock_guard lk(m_lock);
        return m_stopping;
    }

    SSL_CTX* m_tls = nullptr;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::thread m_acceptor;
    std::vector<std::thread> m_connections;  // only the acceptor adds, only the destructor joins
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<std::string, SReply> m_replies;
    std::map<std::string, SFlood> m_floods;
    std::vector<SRequest> m_requests;
    bool m_released = false;
    bool m_silent = false;
    bool m_stopping = false;
};

}  // namespace loopbackhttp
