// zu-device-soap: the SOAP fax service of the device emulator. It answers on ADDRESS:PORT (8295 by default) and
// leaves every decision to the HTTP side: each call goes out on stdout as one JSON line, the verdict comes back on
// stdin as one JSON line ({"fault": null} or {"fault": "text"}). Page attachments are handed over as spool files.
#include "soapH.h"
#include "Fax.nsmap"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <sys/prctl.h>
#include <sys/stat.h>

#include <csignal>

namespace {

std::string g_spool;
unsigned g_spoolCount = 0;
// The request's Content-Type as it came: the runtime's DIME input flag does not outlive the parse.
std::string g_contentType;
int (*g_parseHeader)(struct soap*, const char*, const char*) = nullptr;

int ParseHeader(struct soap* soap, const char* key, const char* val) {
  if (!soap_tag_cmp(key, "Content-Type")) g_contentType = val ? val : "";
  return g_parseHeader(soap, key, val);
}

std::string JsonString(const char *s) {
  if (!s) return "null";
  std::string out = "\"";
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; ++p) {
    switch (*p) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (*p < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", *p);
          out += buf;
        } else {
          out += static_cast<char>(*p);
        }
    }
  }
  return out + "\"";
}

// The fault text of the verdict, or false when the call succeeds. A verdict that cannot be read is a fault too.
bool ReadVerdict(std::string &fault) {
  std::string line;
  if (!std::getline(std::cin, line)) {
    fault = "Device error: no verdict";
    return true;
  }
  const std::string key = "\"fault\":";
  size_t at = line.find(key);
  if (at == std::string::npos) {
    fault = "Device error: bad verdict";
    return true;
  }
  at = line.find_first_not_of(' ', at + key.size());
  if (at == std::string::npos || line.compare(at, 4, "null") == 0) return false;
  if (line[at] != '"') {
    fault = "Device error: bad verdict";
    return true;
  }
  fault.clear();
  for (size_t i = at + 1; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      char c = line[++i];
      if (c == 'n') c = '\n';
      else if (c == 't') c = '\t';
      else if (c == 'r') c = '\r';
      else if (c == 'u' && i + 4 < line.size()) {
        c = static_cast<char>(std::strtol(line.substr(i + 1, 4).c_str(), nullptr, 16));
        i += 4;
      }
      fault += c;
    } else {
      fault += line[i];
    }
  }
  return true;
}

// Reports one call with its fields (already JSON) and answers with the HTTP side's verdict.
int Report(struct soap *soap, const char *op, const std::string &fields) {
  std::string att = "[";
  for (soap_multipart::iterator i = soap->dime.begin(); i != soap->dime.end(); ++i) {
    std::string path = g_spool + "/att-" + std::to_string(++g_spoolCount) + ".bin";
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || (i->size && std::fwrite(i->ptr, 1, i->size, f) != i->size)) {
      if (f) std::fclose(f);
      return soap_receiver_fault(soap, "Device error: spool", nullptr);
    }
    std::fclose(f);
    if (att.size() > 1) att += ",";
    att += "{\"type\":" + JsonString(i->type) + ",\"id\":" + JsonString(i->id) +
           ",\"size\":" + std::to_string(i->size) + ",\"file\":" + JsonString(path.c_str()) + "}";
  }
  att += "]";
  const char *hdr = soap->header ? soap->header->jobId : nullptr;
  std::cout << "{\"op\":" << JsonString(op) << ",\"headerJobId\":" << JsonString(hdr)
            << ",\"dime\":" << (g_contentType.rfind("application/dime", 0) == 0 ? "true" : "false")
            << ",\"attachments\":" << att << ",\"http\":{\"SOAPAction\":" << JsonString(soap->action) << "}"
            << ",\"post\":" << (soap->status == SOAP_POST ? "true" : "false")
            << ",\"path\":" << JsonString(soap->path) << fields << "}" << std::endl;
  std::string fault;
  if (ReadVerdict(fault)) return soap_sender_fault(soap, soap_strdup(soap, fault.c_str()), nullptr);
  // The answer carries no header of its own.
  soap->header = nullptr;
  return SOAP_OK;
}

const char *ResolutionName(enum Fax__Resolution r) {
  switch (r) {
    case STANDARD: return "STANDARD";
    case FINE: return "FINE";
    case SUPERFINE: return "SUPERFINE";
  }
  return "?";
}

}  // namespace

int Fax__BeginJob(struct soap *soap, struct Fax__Ticket *t, struct BeginJobResponse *) {
  std::string f;
  if (t) {
    f = ",\"ticket\":{\"jobId\":" + JsonString(t->jobId) + ",\"resolution\":" +
        JsonString(ResolutionName(t->resolution)) + ",\"delay\":" + std::to_string(t->delay) +
        ",\"dialPrefix\":" + JsonString(t->dialPrefix) + ",\"phoneNumber\":" + JsonString(t->phoneNumber) +
        ",\"speedDial\":" + std::to_string(t->speedDial) + "}";
  }
  return Report(soap, "BeginJob", f);
}

int Fax__DownloadPage(struct soap *soap, unsigned int height, struct DownloadPageResponse *) {
  return Report(soap, "DownloadPage", ",\"height\":" + std::to_string(height));
}

int Fax__CancelJob(struct soap *soap, char *jobId, struct CancelJobResponse *) {
  return Report(soap, "CancelJob", ",\"jobId\":" + JsonString(jobId));
}

int Fax__EndJob(struct soap *soap, char *jobId, struct EndJobResponse *) {
  return Report(soap, "EndJob", ",\"jobId\":" + JsonString(jobId));
}

int Fax__Reset(struct soap *soap, struct ResetResponse *) { return Report(soap, "Reset", ""); }

int Fax__EnableBitBucket(struct soap *soap, struct SetBitBucketModeResponse *) {
  return Report(soap, "EnableBitBucket", "");
}

int main(int argc, char **argv) {
  static const char kUsage[] =
      "usage: zu-device-soap --spool DIR [--address ADDRESS] [--port PORT]\n"
      "The SOAP fax service of the device emulator, started by zu-device (--soap EXE): it answers on\n"
      "ADDRESS:PORT (default 127.0.0.1:8295), keeps each page in DIR and reports every call as a JSON line on\n"
      "stdout, taking the answer from a JSON line on stdin. It ends with the process that started it.\n";
  std::string address = "127.0.0.1";
  int port = 8295;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (i + 1 >= argc || (a != "--address" && a != "--port" && a != "--spool")) {
      std::cerr << "zu-device-soap: unknown option or missing value: " << a << "\n" << kUsage;
      return 2;
    }
    const std::string v = argv[++i];
    if (a == "--address") {
      address = v;
    } else if (a == "--port") {
      char *end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end != 0 || n < 1 || n > 65535) {
        std::cerr << "zu-device-soap: --port " << v << " is no port (1 to 65535)\n";
        return 2;
      }
      port = static_cast<int>(n);
    } else {
      g_spool = v;
    }
  }
  if (g_spool.empty()) {
    std::cerr << "zu-device-soap: --spool DIR is needed\n";
    return 2;
  }
  std::string mk = g_spool;
  for (size_t i = 1; i <= mk.size(); ++i) {
    if (i == mk.size() || mk[i] == '/') {
      std::string part = mk.substr(0, i);
      (void)mkdir(part.c_str(), 0700);
    }
  }
  // The HTTP side owns this process: it goes when its parent goes, and the port with it.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() == 1) return 1;
  struct soap *soap = soap_new1(SOAP_C_UTFSTRING);
  soap->bind_flags = SO_REUSEADDR;
  g_parseHeader = soap->fparsehdr;
  soap->fparsehdr = ParseHeader;
  soap->recv_timeout = 60;
  soap->send_timeout = 60;
  if (!soap_valid_socket(soap_bind(soap, address.c_str(), port, 16))) {
    soap_print_fault(soap, stderr);
    return 1;
  }
  std::cout << "ready" << std::endl;
  for (;;) {
    if (!soap_valid_socket(soap_accept(soap))) {
      soap_print_fault(soap, stderr);
      continue;
    }
    g_contentType.clear();
    // A fault answered to the client is not an error of the server.
    (void)soap_serve(soap);
    soap_destroy(soap);
    soap_end(soap);
  }
}
