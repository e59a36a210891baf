// zu-device-soap-client: the tests' peer of the SOAP fax service.
//   fax ADDRESS NUMBER PAGEFILE HEIGHT   BeginJob, DownloadPage (the page as a DIME "image/g4fax"), EndJob
//   begin ADDRESS NUMBER                 BeginJob only; a fault prints "HTTP <status> fault [<text>]", exit 3
//   mismatch ADDRESS NUMBER PAGEFILE     EndJob and CancelJob refused without the right header job id; after
//                                        one page, a CancelJob carrying a DIME attachment accepted
#include "soapH.h"
#include "Fax.nsmap"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds a random UUID in the version 4 layout: the third group is 4000 to 4fff and the fourth
// 8000 to bfff. The text has 36 characters, which fits the buffer with its terminator.
std::string NewJobId() {
  std::random_device rd;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%04x%08x", rd(), rd() & 0xffff, (rd() & 0x0fff) | 0x4000,
                (rd() & 0x3fff) | 0x8000, rd() & 0xffff, rd());
  return buf;
}

// One gSOAP context serves all calls of a run. Begin makes the job id that Page sends. The
// requests point into strings held here or by the caller, so those must outlive the call.
struct Client {
  struct soap *soap = soap_new1(SOAP_C_UTFSTRING | SOAP_XML_CANONICAL);
  std::string endpoint;
  std::string jobId;
  struct SOAP_ENV__Header header {};

  explicit Client(const std::string &address) : endpoint("http://" + address + ":8295") {
    // Positive gSOAP time-outs are in seconds.
    soap->recv_timeout = soap->send_timeout = soap->connect_timeout = 30;
  }
  ~Client() {
    // The order matters: managed objects first, then the remaining data, and the context they
    // belong to last.
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
  }
  // A null id sends no header at all. It has to be called before each request, because receiving
  // an answer replaces the context's header pointer.
  void SetHeader(const char *id) {
    soap_default_SOAP_ENV__Header(soap, &header);
    header.jobId = const_cast<char *>(id);
    soap->header = id ? &header : nullptr;
  }
  std::string Fault() const {
    const char *s = soap->fault ? soap->fault->faultstring : nullptr;
    return s ? s : "";
  }
  void Print(const char *op) const {
    std::cout << op << ": HTTP " << soap->status << " fault [" << Fault() << "]" << std::endl;
  }
  int Begin(const std::string &number) {
    // A fresh id per call; it travels in the ticket, so BeginJob goes out without a header.
    jobId = NewJobId();
    Fax__Ticket t;
    soap_default_Fax__Ticket(soap, &t);
    t.jobId = const_cast<char *>(jobId.c_str());
    t.resolution = FINE;
    t.dialPrefix = const_cast<char *>("");
    t.phoneNumber = const_cast<char *>(number.c_str());
    BeginJobResponse r;
    SetHeader(nullptr);
    return soap_call_Fax__BeginJob(soap, endpoint.c_str(), "", &t, &r);
  }
  // gSOAP keeps a pointer to the data, not a copy, so the vector must stay unchanged until the
  // call is done. The caller has to clear the DIME state afterwards.
  void Attach(std::vector<char> &data) {
    soap_set_omode(soap, SOAP_ENC_DIME);
    soap_set_dime_attachment(soap, data.data(), data.size(), "image/g4fax", nullptr, 0, nullptr);
  }
  int Page(std::vector<char> &data, unsigned height) {
    SetHeader(jobId.c_str());
    Attach(data);
    DownloadPageResponse r;
    int rc = soap_call_Fax__DownloadPage(soap, endpoint.c_str(), "", height, &r);
    // Without this, the next call would go out as DIME too.
    soap_clr_dime(soap);
    return rc;
  }
  // The header id and the body id are separate so that the mismatch mode can make them disagree.
  int End(const char *hdr, const std::string &id) {
    SetHeader(hdr);
    EndJobResponse r;
    return soap_call_Fax__EndJob(soap, endpoint.c_str(), "", const_cast<char *>(id.c_str()), &r);
  }
  int Cancel(const char *hdr, const std::string &id) {
    SetHeader(hdr);
    CancelJobResponse r;
    return soap_call_Fax__CancelJob(soap, endpoint.c_str(), "", const_cast<char *>(id.c_str()), &r);
  }
};

// An empty file counts as read; false means that it could not be opened.
bool ReadFile(const char *path, std::vector<char> &out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    std::cerr << "usage: zu-device-soap-client fax|begin|mismatch ADDRESS NUMBER [PAGEFILE [HEIGHT]]\n";
    return 2;
  }
  std::string mode = argv[1];
  Client c(argv[2]);
  // Handled before the page file is looked at, since this mode needs none.
  if (mode == "begin") {
    if (c.Begin(argv[3]) != SOAP_OK) {
      c.Print("BeginJob");
      return 3;
    }
    std::cout << "jobId " << c.jobId << std::endl;
    return 0;
  }
  std::vector<char> page;
  if (argc < 5 || !ReadFile(argv[4], page)) {
    std::cerr << "no page file\n";
    return 2;
  }
  if (c.Begin(argv[3]) != SOAP_OK) {
    c.Print("BeginJob");
    return 3;
  }
  std::cout << "jobId " << c.jobId << std::endl;
  if (mode == "fax") {
    unsigned height = argc > 5 ? static_cast<unsigned>(std::stoul(argv[5])) : 0;
    if (c.Page(page, height) != SOAP_OK) {
      c.Print("DownloadPage");
      return 4;
    }
    if (c.End(c.jobId.c_str(), c.jobId) != SOAP_OK) {
      c.Print("EndJob");
      return 5;
    }
    return 0;
  }
  if (mode == "mismatch") {
    // Failures are counted instead of ending the run, so one run reports them all. The order
    // matters: the refusals are tested while the job is live, and the final EndJob must fail
    // because CancelJob has ended it.
    int bad = 0;
    if (c.End(nullptr, c.jobId) == SOAP_OK) ++bad, std::cout << "EndJob without header accepted\n";
    if (c.End("00000000-0000-0000-0000-000000000000", c.jobId) == SOAP_OK)
      ++bad, std::cout << "EndJob with another header accepted\n";
    // Here the header is right and the body names another job, the reverse of the check before.
    if (c.Cancel(c.jobId.c_str(), "someone-else") == SOAP_OK) ++bad, std::cout << "CancelJob of another job\n";
    if (c.Page(page, 100) != SOAP_OK) ++bad, c.Print("DownloadPage");
    // Cancel attaches nothing itself, so the attachment is set and cleared around it by hand.
    c.Attach(page);
    int rc = c.Cancel(c.jobId.c_str(), c.jobId);
    soap_clr_dime(c.soap);
    if (rc != SOAP_OK) ++bad, c.Print("CancelJob with DIME");
    if (c.End(c.jobId.c_str(), c.jobId) == SOAP_OK) ++bad, std::cout << "EndJob after CancelJob accepted\n";
    return bad ? 6 : 0;
  }
  std::cerr << "unknown mode\n";
  return 2;
}
