#include "platform/wab/WabMemory.h"

#include <cstdlib>
#include <cstring>

namespace zu::wab {
namespace {

constexpr unsigned long long kHeadMagic = 0x5A55574142484421ull;  // a head block
constexpr unsigned long long kMoreMagic = 0x5A555741424D4F52ull;  // a block linked to a head

// Placed before every block's bytes; 16 bytes keep the caller's part aligned as malloc's.
struct alignas(16) Header {
  unsigned long long magic;
  Header* next;  // the head's chain of linked blocks
};

Header* HeaderOf(LPVOID p) { return static_cast<Header*>(p) - 1; }

SCODE Allocate(ULONG cb, unsigned long long magic, Header** out) {
  auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + (cb == 0 ? 1 : cb)));
  if (h == nullptr) return MAPI_E_NOT_ENOUGH_MEMORY;
  h->magic = magic;
  h->next = nullptr;
  std::memset(h + 1, 0, cb);
  *out = h;
  return S_OK;
}

}  // namespace

SCODE AllocateBuffer(ULONG cb, LPVOID* ppBuffer) {
  if (ppBuffer == nullptr) return MAPI_E_INVALID_PARAMETER;
  *ppBuffer = nullptr;
  Header* h = nullptr;
  if (SCODE sc = Allocate(cb, kHeadMagic, &h)) return sc;
  *ppBuffer = h + 1;
  return S_OK;
}

SCODE AllocateMore(ULONG cb, LPVOID pObject, LPVOID* ppBuffer) {
  if (ppBuffer == nullptr || pObject == nullptr) return MAPI_E_INVALID_PARAMETER;
  *ppBuffer = nullptr;
  Header* head = HeaderOf(pObject);
  if (head->magic != kHeadMagic) return MAPI_E_INVALID_PARAMETER;
  Header* h = nullptr;
  if (SCODE sc = Allocate(cb, kMoreMagic, &h)) return sc;
  h->next = head->next;
  head->next = h;
  *ppBuffer = h + 1;
  return S_OK;
}

ULONG FreeBuffer(LPVOID pBuffer) {
  if (pBuffer == nullptr) return S_OK;
  Header* head = HeaderOf(pBuffer);
  // A linked block goes with its head.
  if (head->magic != kHeadMagic) return S_OK;
  head->magic = 0;
  for (Header* h = head->next; h != nullptr;) {
    Header* next = h->next;
    h->magic = 0;
    std::free(h);
    h = next;
  }
  std::free(head);
  return S_OK;
}

}  // namespace zu::wab
