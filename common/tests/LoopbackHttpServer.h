#ifndef LOOPBACKHTTPSERVER_H
#define LOOPBACKHTTPSERVER_H

// A tiny HTTP server for the client tests: it listens on 127.0.0.1 (port
// chosen by the system), answers each connection with what the test's
// handler returns and records every request head. It runs in one thread,
// serves a bounded number of connections and stops when destroyed. Every
// wait has a safety limit, so a faulty client fails the test instead of
// hanging it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackHttpServer
{
public:
    struct Reply {
        std::string bytes;
        // After the bytes, keep the connection open and silent until the
        // client closes it.
        bool stall = false;
    };
    using Handler = std::function<Reply(const std::string& request, int index)>;

    explicit LoopbackHttpServer(Handler handler, int maxConnections = 32)
        : m_handler(std::move(handler)), m_maxConnections(maxConnections)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (m_listen < 0 ||
            ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listen, 16) != 0)
            return;
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }

    ~LoopbackHttpServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
    }

    uint16_t port() const { return m_port; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    // The request heads received so far, after waiting (at most 5 s) until
    // there are at least count of them.
    std::vector<std::string> requests(size_t count = 0)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(5),
                           [&] { return m_requests.size() >= count; });
        return m_requests;
    }

    // Waits (at most 10 s) for a stalled connection to end; true when the
    // client closed it, false when the server's own safety limit did.
    bool stallEndedByClient()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(15), [&] { return m_stallsEnded > 0; });
        return m_stallsEnded > 0 && m_stallsEndedByClient == m_stallsEnded;
    }

    // A port on which nothing listens (it was free a moment ago).
    static uint16_t closedPort()
    {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

private:
    static bool waitReadable(int fd, int ms)
    {
        pollfd p = {fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }

    void run()
    {
        int served = 0;
        while (!m_stop && served < m_maxConnections) {
            if (!waitReadable(m_listen, 50))
                continue;
            int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            serve(fd, served++);
            ::close(fd);
        }
    }

    void serve(int fd, int index)
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            if (!waitReadable(fd, 5000))
                break;
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<size_t>(n));
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        m_changed.notify_all();
        Reply reply = m_handler(request, index);
        const char* p = reply.bytes.data();
        size_t left = reply.bytes.size();
        while (left > 0) {
            ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            p += n;
            left -= static_cast<size_t>(n);
        }
        if (reply.stall) {
            bool byClient = false;
            if (waitReadable(fd, 10000))
                byClient = ::recv(fd, buffer, sizeof buffer, 0) == 0;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_stallsEnded;
                if (byClient)
                    ++m_stallsEndedByClient;
            }
            m_changed.notify_all();
        }
    }

    Handler m_handler;
    int m_maxConnections;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_requests;
    int m_stallsEnded = 0;
    int m_stallsEndedByClient = 0;
};

#endif
