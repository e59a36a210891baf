/*
 * Stands in for a device in mediator tests: the mediator subclass installs the in-memory service,
 * and the book objects it hands out work on that service's shared vectors. Before a book operation
 * reads or changes those vectors it goes through Take, which records the call and returns either a
 * scripted result or S_FALSE, and only S_FALSE lets it go on. One mutex covers the records, the
 * scripts and the book data inside these operations. Tests fill the public vectors without it, so
 * they must do that while no command thread is at work.
 */
#pragma once
// A device's speed-dial books in memory, as the speed-dial service hands them to the mediator: a fax phone book
// that refuses a taken IDNumber with 409, address books whose contacts get identifiers from the device, scripted
// answers per operation, and every call recorded in order (the command thread makes them too).
#include <cstdarg>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "senddialog/mediator/DovecastDialogMediator.h"
#include "senddialog/speeddials/SpeedDialBooks.h"

namespace speeddialtest {

using ZuDeviceModel::FaxPhoneBookEntryInfo;
using ZuDovecastBusinessLogicLib::SpeedDialAddressBook;
using ZuDovecastBusinessLogicLib::SpeedDialAddressBookEntry;
using ZuDovecastBusinessLogicLib::SpeedDialContact;

// Builds the failure code for an HTTP status: 409 is 0x199, which gives 0x80190199, and 404 gives
// 0x80190194. The top bit is set, so FAILED holds for it.
constexpr HRESULT kHttp(DWORD status) {
  return static_cast<HRESULT>(0x80190000u + status);
}

// Built with brace lists such as {"delete", number} or {"entries", 0, book}, so the order of the
// first three members matters.
struct BookCall {
  std::string op;       // "add", "edit", "delete", "get" (phone book); "list", "entries", "cadd", "cedit", "cdelete"
  DWORD number = 0;     // IDNumber
  std::u16string text{};  // contact or book identifier
  FaxPhoneBookEntryInfo entry{};
  SpeedDialContact contact{};
  // Gives the short form that Ops returns: "add 3" for a phone book call, "entries" and the book's
  // identifier for an address book, plain "list" when there is neither. The number is shown for
  // phone book changes only, even when it is 0.
  std::string Text() const {
    std::string s = op;
    if (op == "add" || op == "edit" || op == "delete") s += " " + std::to_string(number);
    // Copies each 16-bit unit into a char, which keeps the text intact for ASCII identifiers only.
    if (!text.empty()) s += " " + std::string(text.begin(), text.end());
    return s;
  }
};

class FakeBooks : public ZuDovecastBusinessLogicLib::ISpeedDialService {
 public:
  // The device's state.
  bool addressBookSupported = false;
  ZuDeviceModel::FaxPhoneBookCapabilities phoneBookCaps{5, 20, 30, 0, false};
  // The lambda runs as the member is initialised; the lengths it does not set keep the struct's
  // defaults.
  ZuDovecastBusinessLogicLib::SpeedDialContactCapabilities contactCaps = [] {
    ZuDovecastBusinessLogicLib::SpeedDialContactCapabilities caps;
    caps.FaxNumber = 40;
    caps.LastName = 25;
    return caps;
  }();
  // Must be in ascending IDNumber order, also when a test fills it directly. With 5 before 2,
  // adding 2 would stop at the 5, miss the duplicate and file a second 2.
  std::vector<FaxPhoneBookEntryInfo> phoneBook;
  // Each pair is a book's identifier and its contacts. The books are listed to the mediator in
  // this order.
  std::vector<std::pair<std::u16string, std::vector<SpeedDialAddressBookEntry>>> books;

  // Answers of the next calls of an operation, then the device's own behaviour; `always` overrides both.
  void Answer(const std::string& op, std::vector<HRESULT> answers) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Answers are appended, so a second call extends the queue. An S_FALSE among them uses up one
    // turn and lets the device act: 409, S_FALSE, 409 refuses the first and third calls and
    // carries out the second.
    for (HRESULT hr : answers) m_answers[op].push_back(hr);
  }
  void Always(const std::string& op, HRESULT hr) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Stays in force for the life of the object; a later call can replace the result but not
    // remove it. Queued answers of the operation are left unused meanwhile.
    m_always[op] = hr;
  }
  // Returns a copy made under the lock, so a test can walk it while the command thread records
  // more calls.
  std::vector<BookCall> Calls() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_calls;
  }
  std::vector<std::string> Ops(const std::string& only = "") const {
    std::vector<std::string> out;
    for (const BookCall& c : Calls())
      if (only.empty() || c.op == only) out.push_back(c.Text());
    return out;
  }
  // Forgets the recorded calls only. Queued and standing answers remain, as do the books.
  void ClearCalls() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_calls.clear();
  }
  // Counts the book objects given out, and the next member those destroyed. The two are equal once
  // every object has been let go.
  int handedOut = 0;
  int released = 0;

  // Fills the identifier and name both in the entry and in its inner contact. Edits and deletions
  // find a contact by the entry's identifier.
  static SpeedDialAddressBookEntry Contact(const std::u16string& uuid, const std::u16string& name,
                                           const std::u16string& fax) {
    SpeedDialAddressBookEntry e;
    e.UUID = uuid;
    e.Name = name;
    e.Contact.UUID = uuid;
    e.Contact.Name = name;
    e.Contact.FaxNumber = fax;
    return e;
  }

  // ISpeedDialService.
  HRESULT IsVedraAddressBookSupported(ZuDeviceModel::IFaxService*, bool* pb) override {
    *pb = addressBookSupported;
    return S_OK;
  }
  // Like the other service methods, this does not go through Take: it is not recorded and cannot
  // be scripted to fail. Only the operations of the book objects can.
  HRESULT GetFaxPhoneBookCapabilities(ZuDeviceModel::IFaxService*,
                                      ZuDeviceModel::FaxPhoneBookCapabilities* p) override {
    *p = phoneBookCaps;
    return S_OK;
  }
  HRESULT GetVedraAddressBookContactCapabilities(
      ZuDeviceModel::IFaxService*, ZuDovecastBusinessLogicLib::SpeedDialContactCapabilities* p) override {
    *p = contactCaps;
    return S_OK;
  }
  // Makes a new object on each call, but all of them work on the same data. They hold a reference
  // to this service, so it must outlive them.
  HRESULT GetFaxPhoneBookInfo(ZuDeviceModel::IFaxService*,
                              ZuDovecastBusinessLogicLib::ISpeedDialPhoneBook** pp) override {
    *pp = Hand(new PhoneBook(*this));
    return S_OK;
  }
  HRESULT GetVEDRAAddressBookInfo(ZuDeviceModel::IFaxService*,
                                  ZuDovecastBusinessLogicLib::ISpeedDialAddressBook** pp) override {
    *pp = Hand(new AddressBook(*this));
    return S_OK;
  }

 private:
  template <class T>
  T* Hand(T* p) {
    // The reference that goes out with the pointer; the receiver has to release it.
    p->AddRef();
    ++handedOut;
    return p;
  }

  // The scripted answer of the call, if any (S_FALSE: none, do as the device does).
  HRESULT Take(BookCall call) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Copied first, because the next line moves the call away and the name is still needed for the
    // lookups.
    const std::string op = call.op;
    // Recorded before any answer is chosen, so refused calls show up in Calls too.
    m_calls.push_back(std::move(call));
    if (auto it = m_always.find(op); it != m_always.end()) return it->second;
    // The index operator creates an empty queue for an operation that has no script, which then
    // falls through to S_FALSE.
    auto& queue = m_answers[op];
    if (queue.empty()) return S_FALSE;
    const HRESULT hr = queue.front();
    queue.pop_front();
    return hr;
  }

  class PhoneBook : public IDisposableImpl, public ZuDovecastBusinessLogicLib::ISpeedDialPhoneBook {
   public:
    explicit PhoneBook(FakeBooks& books) : m_books(books) {}
    ~PhoneBook() override { ++m_books.released; }
    ZU_IMPLEMENT_IDISPOSABLE()
    HRESULT GetFaxPhoneBookEntriesFromDevice(std::vector<FaxPhoneBookEntryInfo>& entries) override {
      // A scripted result returns at once and leaves the caller's vector as it was.
      const HRESULT hr = m_books.Take({"get"});
      if (hr != S_FALSE) return hr;
      std::lock_guard<std::recursive_mutex> lock(m_books.m_mutex);
      entries = m_books.phoneBook;
      return S_OK;
    }
    HRESULT AddNewPhoneBookEntryToDevice(FaxPhoneBookEntryInfo entry, ZuUtils::IProgress*) override {
      BookCall call{"add", entry.IDNumber};
      call.entry = entry;
      const HRESULT hr = m_books.Take(call);
      if (hr != S_FALSE) return hr;
      std::lock_guard<std::recursive_mutex> lock(m_books.m_mutex);
      auto& book = m_books.phoneBook;
      // Walks to the first number not below the new one. With 1, 2 and 5 filed, 3 stops at 5 and
      // goes in before it, while 2 stops at its equal and is refused. This keeps the book sorted.
      auto it = book.begin();
      while (it != book.end() && it->IDNumber < entry.IDNumber) ++it;
      if (it != book.end() && it->IDNumber == entry.IDNumber) return kHttp(409);
      book.insert(it, entry);
      return S_OK;
    }
    HRESULT DeleteAPhoneBookEntryToDevice(DWORD dwIDNumber, ZuUtils::IProgress*) override {
      const HRESULT hr = m_books.Take({"delete", dwIDNumber});
      if (hr != S_FALSE) return hr;
      std::lock_guard<std::recursive_mutex> lock(m_books.m_mutex);
      auto& book = m_books.phoneBook;
      for (auto it = book.begin(); it != book.end(); ++it)
        if (it->IDNumber == dwIDNumber) {
          // Erasing invalidates the iterator, so the method returns without advancing it.
          book.erase(it);
          return S_OK;
        }
      return kHttp(404);
    }
    HRESULT EditAPhoneBookEntryToDevice(DWORD dwIDNumber, FaxPhoneBookEntryInfo entry, ZuUtils::IProgress*) override {
      BookCall call{"edit", dwIDNumber};
      call.entry = entry;
      const HRESULT hr = m_books.Take(call);
      if (hr != S_FALSE) return hr;
      std::lock_guard<std::recursive_mutex> lock(m_books.m_mutex);
      for (FaxPhoneBookEntryInfo& e : m_books.phoneBook)
        if (e.IDNumber == dwIDNumber) {
          // Only the name and the phone number are taken over. The IDNumber inside the given entry
          // is ignored, so an edit cannot move a row or create a duplicate.
          e.Name = entry.Name;
          e.PhoneNumber = entry.PhoneNumber;
          return S_OK;
        }
      return kHttp(404);
    }

   private:
    FakeBooks& m_books;
  };

  class AddressBook : public IDisposableImpl, public ZuDovecastBusinessLogicLib::ISpeedDialAddressBook {
   public:
    explicit AddressBook(FakeBooks& books) : m_books(books) {}
    ~AddressBook() override { ++m_books.released; }
    ZU_IMPLEMENT_IDISPOSABLE()
    HRESULT GetVEDRAAddressBookListFromDevice(std::vector<SpeedDialAddressBook>* pBooks) override {
      const HRESULT hr = m_books.Take({"list"});
      if (hr != S_FALSE) return hr;
      std::lock_guard<std::recursive_mutex> lock(m_books.m_mutex);
      pBooks->clear();
      for (const auto& book : m_books.books) {
        // Only the identifier is filled in; the other fields of a listed book keep their defaults.
        SpeedDialAddressBook listed;
        listed.UUID = book.first;
        pBooks->push_back(listed);
      }
      return S_OK;
    }
    HRESULT GetVEDRAAddressBookEntries(std::u16string wsBook, std::vector<SpeedDialAddressBookEntry>* pEntries,
                                       std::u16string) override {
      // Cleared before the script is asked, so a scripted failure leaves an empty list, unlike the
      // phone book's read. An unknown book also gives an empty list, but with S_OK.
      pEntries->clear();
      const HRESULT hr = m_books.Take({"entries", 0, wsBook});
      if (hr != S_FALSE) return hr;
      std::lock_guard<std::recursive_mutex> lock(m_books.m_mutex);
      for (const auto& book : m_books.books)
        if (book.first == wsBook) *pEntries = book.second;
      return S_OK;
    }
    HRESULT AddNewVedraAddressBookEntryToDevice(SpeedDialContact contact, ZuUtils::IProgress*) override {
      // The target book comes from the contact's AddressBookID, which is also what the recorded
      // call shows. An identifier that matches no book ends in 404.
      BookCall call{"cadd", 0, contact.AddressBookID};
      call.contact = contact;
      const HRESULT hr = m_books.Take(call);
      if (hr != S_FALSE) return hr;
      std::lock_guard<std::recursive_mutex> lock(m_books.m_mutex);
      for (auto& book : m_books.books)
        if (book.first == contact.AddressBookID) {
          // The counter runs across all books and moves only when a contact is filed, so the first
          // one is "new-1" wherever it goes and refused tries leave no gaps.
          const std::string id = "new-" + std::to_string(++m_books.m_nextContact);
          book.second.push_back(Contact(std::u16string(id.begin(), id.end()), contact.Name, contact.FaxNumber));
          return S_OK;
        }
      return kHttp(404);
    }
    HRESULT EditAVedraAddressBookContactEntryToDevice(std::u16string wsContact, SpeedDialContact contact,
                                                      ZuUtils::IProgress*) override {
      BookCall call{"cedit", 0, wsContact};
      call.contact = contact;
      const HRESULT hr = m_books.Take(call);
      if (hr != S_FALSE) return hr;
      std::lock_guard<std::recursive_mutex> lock(m_books.m_mutex);
      // The call names no book, so every book is searched and the first match is changed.
      for (auto& book : m_books.books)
        for (SpeedDialAddressBookEntry& e : book.second)
          if (e.UUID == wsContact) {
            e.Name = contact.Name;
            e.Contact.Name = contact.Name;
            e.Contact.FaxNumber = contact.FaxNumber;
            return S_OK;
          }
      return kHttp(404);
    }
    HRESULT DeleteAVedraAddressBookContactToDevice(std::u16string wsContact, ZuUtils::IProgress*) override {
      // An identifier that may not enter a URL is refused before any request, as the fax service does.
      if (wsContact.empty() || wsContact.find(u' ') != std::u16string::npos) return E_INVALIDARG;
      // Reached only with an acceptable identifier: a refused one leaves no "cdelete" in Calls and
      // uses up no scripted answer.
      const HRESULT hr = m_books.Take({"cdelete", 0, wsContact});
      if (hr != S_FALSE) return hr;
      std::lock_guard<std::recursive_mutex> lock(m_books.m_mutex);
      for (auto& book : m_books.books)
        for (auto it = book.second.begin(); it != book.second.end(); ++it)
          if (it->UUID == wsContact) {
            book.second.erase(it);
            return S_OK;
          }
      return kHttp(404);
    }

   private:
    FakeBooks& m_books;
  };

  // Mutable so that Calls, which is const, can lock it.
  mutable std::recursive_mutex m_mutex;
  std::vector<BookCall> m_calls;
  std::map<std::string, std::deque<HRESULT>> m_answers;
  std::map<std::string, HRESULT> m_always;
  int m_nextContact = 0;
};

// The front end's dialogs as a test answers them: each dialog id takes its queued answers, then its default.
struct Prompt {
  DWORD id;
  // Filled for dialog 3 only; for the others it stays empty.
  std::vector<DWORD> args;
};

// A mediator on a network device whose speed dials are the fake books; its prompts are answered by the test.
class SpeedDialMediator : public ZuDovecastBusinessLogicLib::CDovecastDialogMediator {
 public:
  explicit SpeedDialMediator(std::u16string wsDevice = u"CN12345:NW") {
    m_wsName = std::move(wsDevice);
    // The mediator gets the address of its own member, so the service lives as long as this
    // object.
    SetSpeedDialService(&books);
  }
  // Runs while the fake books and the prompt queues still exist. They are destroyed after this
  // body and before the base class, so the device model has to be down by then.
  ~SpeedDialMediator() override { UninitDeviceModel(); }

  // Records the prompt, then either passes it to the real front end or answers it from the test's
  // queues.
  DWORD ShowDialog(DWORD dwDialogId, ...) override {
    Prompt prompt{dwDialogId, {}};
    va_list args;
    va_start(args, dwDialogId);
    // Reading arguments that were not passed is undefined behaviour, so they are read only for the
    // dialog known here to carry two. Another dialog's arguments would need a branch of their own.
    if (dwDialogId == 3) {
      prompt.args.push_back(va_arg(args, DWORD));
      prompt.args.push_back(va_arg(args, DWORD));
    }
    va_end(args);
    {
      // Held for this block only. The front end's dialog can raise further prompts through this
      // method while it is open, and this mutex is not recursive.
      std::lock_guard<std::mutex> lock(m_promptMutex);
      prompts.push_back(prompt);
    }
    // The dialog's own front end answers the send dialog and, when asked, the prompts.
    if (dwDialogId == 1) return CDovecastDialogMediator::ShowDialog(dwDialogId, static_cast<DWORD>(GetUILanguage()));
    if (dwDialogId == 5 && frontEndPrompts) return CDovecastDialogMediator::ShowDialog(dwDialogId);
    std::lock_guard<std::mutex> lock(m_promptMutex);
    auto& queue = answers[dwDialogId];
    // Queued answers go first, then the default, then 0. With 1 queued and a default of 2, the
    // first prompt gets 1 and the following ones 2. Using count avoids adding an entry for a
    // dialog without a default.
    if (queue.empty()) return defaults.count(dwDialogId) ? defaults[dwDialogId] : 0;
    const DWORD dw = queue.front();
    queue.pop_front();
    return dw;
  }
  bool IsPasswordSet() override { return passwordSet; }
  HRESULT IsBlockedByFirewall(ZuUtils::IProgress*) override { return S_OK; }
  HRESULT TestCredentials(std::u16string wsUser, std::u16string wsPassword) override {
    // Recorded before the password is moved into the member below.
    testedPasswords.push_back(wsPassword);
    m_wsDeviceUserName = std::move(wsUser);
    m_wsDevicePassword = std::move(wsPassword);
    // Compares the member, because the parameter has been moved from. The user name is not
    // checked, and a wrong password stays stored as the current one.
    return m_wsDevicePassword == rightPassword ? S_OK : static_cast<HRESULT>(0x83E8C6C5);
  }

  FakeBooks books;
  bool passwordSet = false;
  // The front end answers the credentials prompt (dialog 5) itself.
  bool frontEndPrompts = false;
  std::u16string rightPassword = u"s3cr3t!";
  std::vector<std::u16string> testedPasswords;
  // Added to under the prompt mutex but public without it, so read it when no dialog is running.
  std::vector<Prompt> prompts;
  std::map<DWORD, std::deque<DWORD>> answers;
  std::map<DWORD, DWORD> defaults;

 private:
  std::mutex m_promptMutex;
};

}  // namespace speeddialtest
