#pragma once
// The exceptions of the XML runtime. Each carries a wide message (what the binding's callers log with %s) and its
// narrow form (what()).
#include <exception>
#include <string>

#include "platform/base/Export.h"

namespace altova {

class ZU_API Exception : public std::exception {
 public:
  explicit Exception(std::u16string message);
  const std::u16string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return narrow_.c_str(); }

 private:
  std::u16string message_;
  std::string narrow_;
};

// A document that does not parse, or a location that is not a readable file; reason() is the parser's own text.
class ZU_API ParseException : public Exception {
 public:
  ParseException(std::u16string message, std::u16string reason = {});
  const std::u16string& reason() const noexcept { return reason_; }

 private:
  std::u16string reason_;
};

// An operation the document's state does not allow (no root element, an attribute that is not there).
class ZU_API InvalidOperationException : public Exception {
 public:
  using Exception::Exception;
};

// A node that a caller asked for is not in the document.
class ZU_API DataSourceUnavailableException : public Exception {
 public:
  using Exception::Exception;
};

// A value that does not convert to or from its schema type.
class ZU_API ConversionException : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace altova
