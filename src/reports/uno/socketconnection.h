// A UNO connection over a socket the program connected and checked itself, so that the bridge talks to
// exactly the peer that was checked, never to whatever answers the pipe's name later.
#pragma once

#include <atomic>
#include <com/sun/star/connection/XConnection.hpp>
#include <cppuhelper/implbase1.hxx>

namespace reports {

class SocketConnection : public cppu::WeakImplHelper1<css::connection::XConnection>
{
public:
    // Takes over the connected socket; description: how the connection names itself to the bridge.
    SocketConnection(int socket, const rtl::OUString &description);
    ~SocketConnection() override;

    sal_Int32 SAL_CALL read(css::uno::Sequence<sal_Int8> &bytes, sal_Int32 count) override;
    void SAL_CALL write(const css::uno::Sequence<sal_Int8> &bytes) override;
    void SAL_CALL flush() override;
    void SAL_CALL close() override;
    rtl::OUString SAL_CALL getDescription() override;

private:
    const int m_socket;
    const rtl::OUString m_description;
    std::atomic<bool> m_closed {false};
};

} // namespace reports
