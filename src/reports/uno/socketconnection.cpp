// Reads and writes whole blocks as the bridge expects them; close() only shuts the socket down, which wakes a
// reader blocked in another thread, and the descriptor goes with the object.
#include "reports/uno/socketconnection.h"

#include <cerrno>
#include <com/sun/star/io/IOException.hpp>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace reports {

namespace {

css::io::IOException failure(const char *what, int error)
{
    return css::io::IOException(
        rtl::OUString::createFromAscii(what) + ": " + rtl::OUString::createFromAscii(std::strerror(error)));
}

} // namespace

SocketConnection::SocketConnection(int socket, const rtl::OUString &description)
    : m_socket(socket), m_description(description)
{
}

SocketConnection::~SocketConnection()
{
    ::close(m_socket);
}

sal_Int32 SocketConnection::read(css::uno::Sequence<sal_Int8> &bytes, sal_Int32 count)
{
    if (count < 0)
        count = 0;
    bytes.realloc(count);
    sal_Int32 done = 0;
    while (done < count) {
        const ssize_t got = ::recv(m_socket, bytes.getArray() + done, size_t(count - done), 0);
        if (got > 0) {
            done += sal_Int32(got);
        } else if (got == 0) {
            break; // the other end is gone
        } else if (errno != EINTR) {
            if (m_closed)
                break;
            throw failure("recv", errno);
        }
    }
    if (done != count)
        bytes.realloc(done);
    return done;
}

void SocketConnection::write(const css::uno::Sequence<sal_Int8> &bytes)
{
    const sal_Int8 *data = bytes.getConstArray();
    size_t left = size_t(bytes.getLength());
    while (left > 0) {
        // MSG_NOSIGNAL: a peer gone away fails the call instead of ending the program.
        const ssize_t sent = ::send(m_socket, data, left, MSG_NOSIGNAL);
        if (sent >= 0) {
            data += sent;
            left -= size_t(sent);
        } else if (errno != EINTR) {
            throw failure("send", errno);
        }
    }
}

void SocketConnection::flush()
{
}

void SocketConnection::close()
{
    if (!m_closed.exchange(true))
        ::shutdown(m_socket, SHUT_RDWR);
}

rtl::OUString SocketConnection::getDescription()
{
    return m_description;
}

} // namespace reports
