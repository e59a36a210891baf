"""The device's address books for zu-device: books, contacts and groups kept in memory, served as the device's
address-book documents (the list of books, the entries of a book, one group, one contact), created with POST
(a new UUID, 201 and its Location), edited with PUT and deleted with DELETE at ".../UUID".

The state comes from the model's addressbook.json (the last model folder that has one); a book's entries, the
list of books or a group may instead be served as a fixed file of the model folder ("entries_xml",
"books_xml", "groups_xml"), which is how odd device documents are shown."""

import hashlib
import json
import os
import uuid as uuidlib
import xml.etree.ElementTree as ET

NS_PATH = "vedra/addressbook/2015/12/08"

# ns1:AddressBookContact's children in schema order; Password is kept but never served.
CONTACT_FIELDS = ("AddressBookID", "Name", "EmailAddress", "FaxNumber", "LastName", "FirstName", "PhoneNumber",
                  "Organization", "OrganizationUnit", "City", "Country", "AddressBookFolderType",
                  "UseAuthenticationSettings", "UserName", "Password", "DomainName", "UNCPath", "ServerName", "Port",
                  "Notes")
SECRET_FIELDS = ("Password",)


def _local(tag):
    return tag.rsplit("}", 1)[-1] if isinstance(tag, str) else ""


def _child(e, name):
    for c in e:
        if _local(c.tag) == name:
            return c
    return None


def _esc(s):
    return (s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;"))


def _parse(body):
    if b"<!DOCTYPE" in body[:4096] or b"<!ENTITY" in body:
        raise ValueError("DTDs are not accepted")
    return ET.fromstring(body)


class AddressBooks:
    def __init__(self, con, config, folder):
        self.ns = con + NS_PATH
        self.folder = folder
        self.books = [dict(b) for b in config.get("books", [])]
        self.contacts = [dict(c, fields=dict(c.get("fields", {}))) for c in config.get("contacts", [])]
        self.groups = [dict(g, members=list(g.get("members", []))) for g in config.get("groups", [])]
        self.entries_xml = config.get("entries_xml", {})
        self.groups_xml = config.get("groups_xml", {})
        self.books_xml = config.get("books_xml")

    # ---- documents ---------------------------------------------------------------------------------------------
    def _doc(self, root, inner):
        return ('<?xml version="1.0" encoding="UTF-8"?>\n<ns1:%s xmlns:ns1="%s">%s</ns1:%s>'
                % (root, self.ns, inner, root)).encode("utf-8")

    def _file(self, name):
        with open(os.path.join(self.folder, name), "rb") as f:
            return f.read().replace(b"@NS@", self.ns[:-len(NS_PATH)].encode())

    @staticmethod
    def _el(name, text):
        return "<ns1:%s>%s</ns1:%s>" % (name, _esc(text), name)

    def _contact_xml(self, c, with_book=True):
        out = self._el("UUID", c["uuid"])
        for name in CONTACT_FIELDS:
            if name in SECRET_FIELDS or (name == "AddressBookID" and not with_book):
                continue
            value = c["book"] if name == "AddressBookID" else c["fields"].get(name)
            if value:
                out += self._el(name, value)
        return "<ns1:AddressBookContact>%s</ns1:AddressBookContact>" % out

    def books_doc(self):
        if self.books_xml:
            return self._file(self.books_xml)
        inner = ""
        for b in self.books:
            inner += "<ns1:AddressBook>%s%s%s</ns1:AddressBook>" % (
                self._el("UUID", b["uuid"]), self._el("AddressBookName", b.get("name", "")),
                self._el("AddressBookType", b["type"]) if b.get("type") else "")
        return self._doc("AddressBooks", inner)

    def entries_doc(self, book):
        if book in self.entries_xml:
            return self._file(self.entries_xml[book])
        inner = ""
        for c in self.contacts:
            if c["book"] == book:
                inner += "<ns1:AddressBookEntry>%s%s%s%s</ns1:AddressBookEntry>" % (
                    self._el("UUID", c["uuid"]), self._el("Name", c["fields"].get("Name", "")),
                    self._el("AddressBookGroupType", "none"), self._contact_xml(c))
        for g in self.groups:
            if g["book"] == book:
                inner += "<ns1:AddressBookEntry>%s%s%s</ns1:AddressBookEntry>" % (
                    self._el("UUID", g["uuid"]), self._el("Name", g.get("name", "")),
                    self._el("AddressBookGroupType", g.get("type", "email")))
        return self._doc("AddressBookEntries", inner)

    def group_doc(self, g):
        members = [c for m in g["members"] for c in self.contacts if c["uuid"] == m]
        inner = (self._el("AddressBookID", g["book"]) + self._el("Name", g.get("name", "")) +
                 (self._el("Notes", g["notes"]) if g.get("notes") else "") +
                 self._el("TotalEntries", str(len(members))) +
                 "".join(self._contact_xml(c, with_book=False) for c in members))
        return self._doc("AddressBookGroup", inner)

    # ---- state -------------------------------------------------------------------------------------------------
    def _find(self, items, key):
        return next((x for x in items if x["uuid"] == key), None)

    def _book_of(self, root):
        book = (_child(root, "AddressBookID").text or "").strip() if _child(root, "AddressBookID") is not None else ""
        if not book and self.books:
            book = self.books[0]["uuid"]
        if self._find(self.books, book) is None:
            raise ValueError("no such address book")
        return book

    @staticmethod
    def _new_uuid():
        return str(uuidlib.uuid4())

    def _contact_fields(self, root, fields):
        for c in root:
            name = _local(c.tag)
            if name in CONTACT_FIELDS and name != "AddressBookID":
                fields[name] = (c.text or "").strip()

    def _members(self, root, name):
        e = _child(root, name)
        return [(c.text or "").strip() for c in e if _local(c.tag) == "ContactUUID"] if e is not None else []

    def posts_into_full_book(self, uri, body, limit):
        """Whether a contact POST names a book that holds `limit` entries (contacts and groups) already."""
        if uri.rstrip("/") != "/AddressBook/Contacts":
            return False
        try:
            book = self._book_of(_parse(body))
        except (ET.ParseError, ValueError):
            return False
        return sum(x["book"] == book for x in self.contacts + self.groups) >= limit

    # ---- requests ----------------------------------------------------------------------------------------------
    def route(self, method, uri, body):
        """(status, body, headers), or None for a URI that is not the address books'."""
        if not uri.startswith("/AddressBook/"):
            return None
        parts = uri[len("/AddressBook/"):].split("/")
        kind, rest = parts[0], parts[1:]
        if kind not in ("AddressBooks", "Contacts", "Groups") or (kind == "AddressBooks" and rest == [""]):
            return None
        if kind == "AddressBooks" and len(rest) == 3 and rest[1] == "Entries" and rest[2] == "":
            if method != "GET":
                return 405, b"", {"Allow": "GET"}
            if self._find(self.books, rest[0]) is None and rest[0] not in self.entries_xml:
                return 404, b"", {}
            return self._ok(self.entries_doc(rest[0]))
        if len(rest) > 1:
            return 404, b"", {}
        key = rest[0] if rest else None
        items = {"AddressBooks": self.books, "Contacts": self.contacts, "Groups": self.groups}[kind]
        if key is None:
            if method == "GET" and kind == "AddressBooks":
                return self._ok(self.books_doc())
            if method == "POST":
                return self._create(kind, _parse(body))
            return 405, b"", {"Allow": "GET, POST" if kind == "AddressBooks" else "POST"}
        if kind == "Groups" and key in self.groups_xml and method == "GET":
            return self._ok(self._file(self.groups_xml[key]))
        item = self._find(items, key)
        if item is None:
            return 404, b"", {}
        if method == "GET":
            if kind == "Groups":
                return self._ok(self.group_doc(item))
            if kind == "Contacts":
                return self._ok(('<?xml version="1.0" encoding="UTF-8"?>\n' + self._contact_xml(item).replace(
                    "<ns1:AddressBookContact>", '<ns1:AddressBookContact xmlns:ns1="%s">' % self.ns, 1)).encode())
            return 405, b"", {"Allow": "PUT, DELETE"}
        if method == "DELETE":
            self._delete(kind, item)
            return 200, b"", {}
        if method == "PUT":
            self._edit(kind, item, _parse(body))
            return 200, b"", {}
        return 405, b"", {"Allow": "GET, PUT, DELETE"}

    @staticmethod
    def _ok(data):
        return 200, data, {"ETag": '"%s"' % hashlib.md5(data).hexdigest()[:16], "Content-Type": "text/xml"}

    def _expect(self, root, name):
        if _local(root.tag) != name:
            raise ValueError("not an %s document" % name)

    def _create(self, kind, root):
        key = self._new_uuid()
        if kind == "AddressBooks":
            self._expect(root, "AddressBooks")
            b = _child(root, "AddressBook")
            if b is None or _child(b, "AddressBookName") is None:
                raise ValueError("an address book needs AddressBookName")
            self.books.append({"uuid": key, "name": (_child(b, "AddressBookName").text or "").strip(),
                               "pin": (_child(b, "PIN").text or "") if _child(b, "PIN") is not None else "",
                               "type": (_child(b, "AddressBookType").text or "").strip()
                               if _child(b, "AddressBookType") is not None else "custom"})
        elif kind == "Contacts":
            self._expect(root, "AddressBookContact")
            c = {"uuid": key, "book": self._book_of(root), "fields": {}}
            self._contact_fields(root, c["fields"])
            self.contacts.append(c)
        else:
            self._expect(root, "AddressBookGroup")
            members = self._members(root, "AddMembers")
            for m in members:
                if self._find(self.contacts, m) is None:
                    raise ValueError("no such contact")
            self.groups.append({"uuid": key, "book": self._book_of(root),
                                "name": (_child(root, "Name").text or "") if _child(root, "Name") is not None else "",
                                "notes": (_child(root, "Notes").text or "") if _child(root, "Notes") is not None
                                else "", "members": members})
        return 201, b"", {"Location": "/AddressBook/%s/%s" % (kind, key)}

    def _edit(self, kind, item, root):
        if kind == "AddressBooks":
            self._expect(root, "AddressBooks")
            b = _child(root, "AddressBook")
            for name, field in (("AddressBookName", "name"), ("PIN", "pin"), ("AddressBookType", "type")):
                e = _child(b, name) if b is not None else None
                if e is not None:
                    item[field] = (e.text or "").strip()
        elif kind == "Contacts":
            self._expect(root, "AddressBookContact")
            self._contact_fields(root, item["fields"])
        else:
            self._expect(root, "AddressBookGroup")
            for name in ("Name", "Notes"):
                e = _child(root, name)
                if e is not None:
                    item[name.lower()] = (e.text or "").strip()
            for m in self._members(root, "AddMembers"):
                if self._find(self.contacts, m) is None:
                    raise ValueError("no such contact")
                if m not in item["members"]:
                    item["members"].append(m)
            gone = set(self._members(root, "RemoveMembers"))
            item["members"] = [m for m in item["members"] if m not in gone]

    def _delete(self, kind, item):
        if kind == "AddressBooks":
            self.books.remove(item)
            self.contacts = [c for c in self.contacts if c["book"] != item["uuid"]]
            self.groups = [g for g in self.groups if g["book"] != item["uuid"]]
        elif kind == "Contacts":
            self.contacts.remove(item)
            for g in self.groups:
                g["members"] = [m for m in g["members"] if m != item["uuid"]]
        else:
            self.groups.remove(item)


def load(folders, con):
    """The address books of the last model folder that has an addressbook.json, or None."""
    for folder in reversed(folders):
        path = os.path.join(folder, "addressbook.json")
        if os.path.isfile(path):
            with open(path, encoding="utf-8") as f:
                return AddressBooks(con, json.load(f), folder)
    return None
