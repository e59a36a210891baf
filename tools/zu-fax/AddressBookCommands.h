#pragma once
// zu-fax's address-book commands: books, entries UUID, book|contact|group -a|-e UUID|-x UUID with NAME=VALUE
// fields, abcaps. A password or PIN is read from standard input (--password-stdin, --pin-stdin), never taken
// from the command line.
#include <string>
#include <vector>

#include "faxservice/service/FaxService.h"

namespace ZuFaxTool {

constexpr const char* kAddressBookUsage =
    "  books                 the device's address books: UUID and name\n"
    "  entries UUID          the entries of a book; a group with its members\n"
    "  book -a|-e UUID|-x UUID [AddressBookName=..] [AddressBookType=local|custom] [--pin-stdin]\n"
    "  contact -a|-e UUID|-x UUID [FIELD=VALUE].. [--password-stdin]   fields as the contact record names them\n"
    "         (AddressBookID, Name, EmailAddress, FaxNumber, LastName, FirstName, PhoneNumber, Organization,\n"
    "         OrganizationUnit, City, Country, AddressBookFolderType, UseAuthenticationSettings, UserName,\n"
    "         DomainName, UNCPath, ServerName, Port, Notes)\n"
    "  group -a [AddressBookID=..] [Name=..] [Notes=..] [Members=UUID,..]\n"
    "  group -e UUID [Name=..] [Notes=..] [Add=UUID,..] [Remove=UUID,..]   group -x UUID\n"
    "  abcaps                the address books' limits, one NAME=VALUE a line\n"
    "         A PIN or password is read from standard input, one line, never from the command line.\n";

bool IsAddressBookCommand(const std::string& word);
// Empty when the operands fit the command, else the text of the usage error (exit 2).
std::string CheckAddressBookOperands(const std::string& command, const std::vector<std::string>& operands);
// Runs the command inside one session of the service: 0, 1 when it failed (the HRESULT in hex on stderr), 2 for
// a value it cannot use.
int AddressBook(ZuDeviceModel::CFaxService& service, const std::string& command,
                const std::vector<std::string>& operands);

}  // namespace ZuFaxTool
