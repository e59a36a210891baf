// What "WS2_32.dll" answers to GetProcAddress.
#include "platform/exports/Tables.h"
#include "platform/net/WinSock.h"

namespace zu::module {

// The socket calls in lower case and the WSA ones share one table, each under its exact spelling.
// Sockets are created and connected through WSASocketW and WSAConnect, as the plain socket and
// connect have no entry. WSADuplicateSocketW resolves too, but calling it returns SOCKET_ERROR
// with last error 120.
const ExportTable& Ws2_32Exports() {
  static const Export entries[] = {
      ZU_EXPORT(WSAAddressToStringW),
      ZU_EXPORT(WSACleanup),
      ZU_EXPORT(WSACloseEvent),
      ZU_EXPORT(WSAConnect),
      ZU_EXPORT(WSACreateEvent),
      ZU_EXPORT(WSADuplicateSocketW),
      ZU_EXPORT(WSAEnumNetworkEvents),
      ZU_EXPORT(WSAEventSelect),
      ZU_EXPORT(WSAGetLastError),
      ZU_EXPORT(WSAResetEvent),
      ZU_EXPORT(WSASetLastError),
      ZU_EXPORT(WSASocketW),
      ZU_EXPORT(WSAStartup),
      ZU_EXPORT(WSAStringToAddressW),
      ZU_EXPORT(accept),
      ZU_EXPORT(bind),
      ZU_EXPORT(closesocket),
      ZU_EXPORT(freeaddrinfo),
      ZU_EXPORT(getaddrinfo),
      ZU_EXPORT(getsockname),
      ZU_EXPORT(listen),
      ZU_EXPORT(recv),
      ZU_EXPORT(send),
      ZU_EXPORT(setsockopt),
      ZU_EXPORT(shutdown),
  };
  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
