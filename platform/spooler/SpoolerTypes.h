/*
 * Declares the records, bit masks and command numbers that callers and the spooler pass each other
 * through untyped byte buffers. The Level argument of a call selects the record (level 2 of a
 * printer query means PRINTER_INFO_2W), and nothing in the buffer itself says which one it is.
 * Both sides therefore depend on identical field order, padding and size, and the static_asserts
 * stop the build when a size changes. They don't notice two fields of equal size being swapped, so
 * the order has to be kept by hand. Status, attribute and access values are bits to be combined,
 * while the control commands are plain numbers to be compared.
 */
#pragma once
// The structures and constants of the print spooler's API, with Windows' x64 layouts and sizes.
#include "platform/base/WinTypes.h"

using ACCESS_MASK = DWORD;
using PWORD = WORD*;
using PSECURITY_DESCRIPTOR = void*;

// DEVMODEW without a driver's private part (dmDriverExtra bytes follow it in memory).
constexpr size_t CCHDEVICENAME = 32;
// Both name lengths count WCHARs and include the terminating zero, so a name has at most 31
// characters; each array takes 64 bytes.
constexpr size_t CCHFORMNAME = 32;

// A record of variable length: this public part, then the driver's private bytes. Copying a
// DEVMODEW by assignment moves only the public part and loses the private one, so a full copy must
// take dmSize + dmDriverExtra bytes.
struct DEVMODEW {
  WCHAR dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  // Bytes of the public part alone, 220 for this layout. The private part starts at this offset
  // from the start of the record, so it must be set before anything is looked up behind it.
  WORD dmSize;
  // Bytes of the private part, 0 when there is none. With dmSize 220 and dmDriverExtra 100 the
  // whole record takes 320 bytes.
  WORD dmDriverExtra;
  // Tells which of the other members hold a meaningful value, by the DM_ bits below. A member
  // whose bit is clear is to be ignored, even when it isn't zero.
  DWORD dmFields;
  // Two views of the same 16 bytes, eight SHORTs for printers or a POINTL and two DWORDs for
  // displays. Writing dmPosition overwrites dmOrientation through dmPaperWidth, so bits of both
  // views must not be set together.
  union {
    struct {
      SHORT dmOrientation;
      SHORT dmPaperSize;
      // Length and width are in tenths of a millimetre: A4 is 2970 by 2100.
      SHORT dmPaperLength;
      SHORT dmPaperWidth;
      SHORT dmScale;
      SHORT dmCopies;
      SHORT dmDefaultSource;
      // Either a negative DMRES_ value or a positive number of dots per inch.
      SHORT dmPrintQuality;
    };
    struct {
      POINTL dmPosition;
      DWORD dmDisplayOrientation;
      DWORD dmDisplayFixedOutput;
    };
  };
  SHORT dmColor;
  SHORT dmDuplex;
  SHORT dmYResolution;
  SHORT dmTTOption;
  SHORT dmCollate;
  WCHAR dmFormName[CCHFORMNAME];
  // At offset 166, this WORD brings the next DWORD to offset 168 without padding.
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  // One DWORD with two meanings: DM_DISPLAYFLAGS marks it as dmDisplayFlags, DM_NUP as dmNup.
  union {
    DWORD dmDisplayFlags;
    DWORD dmNup;
  };
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};
// 64 bytes of device name, 8 of versions and sizes, 4 of dmFields, 16 of union, 10 of SHORTs, 64
// of form name, 2 of dmLogPixels and 13 DWORDs make 220. This holds only while WCHAR has 2 bytes,
// so a 4-byte wchar_t would fail here.
static_assert(sizeof(DEVMODEW) == 220);
using PDEVMODEW = DEVMODEW*;
using LPDEVMODEW = DEVMODEW*;

// The value for dmSpecVersion, which is the version of this structure and not of a driver; that
// one goes into dmDriverVersion.
constexpr WORD DM_SPECVERSION = 0x0401;

// dmFields.
constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_PAPERLENGTH = 0x00000004;
constexpr DWORD DM_PAPERWIDTH = 0x00000008;
constexpr DWORD DM_SCALE = 0x00000010;
// Selects the display view of the first union, whereas the bits from DM_ORIENTATION to DM_SCALE
// select the printer view.
constexpr DWORD DM_POSITION = 0x00000020;
constexpr DWORD DM_NUP = 0x00000040;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr DWORD DM_DEFAULTSOURCE = 0x00000200;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_COLOR = 0x00000800;
constexpr DWORD DM_DUPLEX = 0x00001000;
constexpr DWORD DM_YRESOLUTION = 0x00002000;
constexpr DWORD DM_TTOPTION = 0x00004000;
constexpr DWORD DM_COLLATE = 0x00008000;
constexpr DWORD DM_FORMNAME = 0x00010000;
constexpr DWORD DM_LOGPIXELS = 0x00020000;
constexpr DWORD DM_BITSPERPEL = 0x00040000;
constexpr DWORD DM_PELSWIDTH = 0x00080000;
constexpr DWORD DM_PELSHEIGHT = 0x00100000;
constexpr DWORD DM_DISPLAYFLAGS = 0x00200000;
constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;
constexpr DWORD DM_ICMMETHOD = 0x00800000;
constexpr DWORD DM_ICMINTENT = 0x01000000;
constexpr DWORD DM_MEDIATYPE = 0x02000000;
constexpr DWORD DM_DITHERTYPE = 0x04000000;

// DocumentPropertiesW modes.
constexpr DWORD DM_UPDATE = 1;
constexpr DWORD DM_COPY = 2;
constexpr DWORD DM_PROMPT = 4;
constexpr DWORD DM_MODIFY = 8;
// The DM_OUT_ and DM_IN_ names are second names for the four bits above, so either set may be
// tested. Merging an input and copying the result out is DM_IN_BUFFER | DM_OUT_BUFFER, 8 | 2 = 10.
constexpr DWORD DM_OUT_DEFAULT = DM_UPDATE;
constexpr DWORD DM_OUT_BUFFER = DM_COPY;
constexpr DWORD DM_IN_PROMPT = DM_PROMPT;
constexpr DWORD DM_IN_BUFFER = DM_MODIFY;

constexpr SHORT DMORIENT_PORTRAIT = 1;
constexpr SHORT DMORIENT_LANDSCAPE = 2;
constexpr SHORT DMPAPER_LETTER = 1;
constexpr SHORT DMPAPER_LEGAL = 5;
constexpr SHORT DMPAPER_A4 = 9;
constexpr SHORT DMCOLOR_MONOCHROME = 1;
constexpr SHORT DMCOLOR_COLOR = 2;
constexpr SHORT DMDUP_SIMPLEX = 1;
constexpr SHORT DMDUP_VERTICAL = 2;
constexpr SHORT DMDUP_HORIZONTAL = 3;
// Negative, so that these grades can share dmPrintQuality with resolutions in dots per inch, which
// are positive.
constexpr SHORT DMRES_DRAFT = -1;
constexpr SHORT DMRES_LOW = -2;
constexpr SHORT DMRES_MEDIUM = -3;
constexpr SHORT DMRES_HIGH = -4;

// Flags is followed by 4 bytes of padding, as the pointers need 8-byte alignment: 4 + 4 + 3 * 8 =
// 32.
struct PRINTER_INFO_1W {
  DWORD Flags;
  LPWSTR pDescription;
  LPWSTR pName;
  LPWSTR pComment;
};
static_assert(sizeof(PRINTER_INFO_1W) == 32);

// Thirteen pointers (104 bytes) and eight DWORDs (32) give 136 with no padding.
struct PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  // Points to a record of dmSize + dmDriverExtra bytes, so the space for it can't be reckoned from
  // sizeof(DEVMODEW).
  LPDEVMODEW pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  PSECURITY_DESCRIPTOR pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};
static_assert(sizeof(PRINTER_INFO_2W) == 136);

// The printer name comes before the server name here, the reverse of PRINTER_INFO_2W; since both
// are LPWSTR, a mix-up compiles.
struct PRINTER_INFO_4W {
  LPWSTR pPrinterName;
  LPWSTR pServerName;
  DWORD Attributes;
};
static_assert(sizeof(PRINTER_INFO_4W) == 24);

struct PRINTER_INFO_5W {
  LPWSTR pPrinterName;
  LPWSTR pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
};
static_assert(sizeof(PRINTER_INFO_5W) == 32);

using PPRINTER_INFO_1W = PRINTER_INFO_1W*;
using PPRINTER_INFO_2W = PRINTER_INFO_2W*;
using PPRINTER_INFO_4W = PRINTER_INFO_4W*;
using PPRINTER_INFO_5W = PRINTER_INFO_5W*;

// The rights wanted go in DesiredAccess, as a combination of the access bits below.
struct PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  LPDEVMODEW pDevMode;
  ACCESS_MASK DesiredAccess;
};
static_assert(sizeof(PRINTER_DEFAULTSW) == 24);
using PPRINTER_DEFAULTSW = PRINTER_DEFAULTSW*;
using LPPRINTER_DEFAULTSW = PRINTER_DEFAULTSW*;

struct DRIVER_INFO_1W {
  LPWSTR pName;
};
struct DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
};
// Begins with the same fields as DRIVER_INFO_2W, so the first 48 bytes of both have the same
// layout.
struct DRIVER_INFO_3W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  LPWSTR pDependentFiles;  // a list of strings ended by an empty one
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
};
// Its first 80 bytes match DRIVER_INFO_3W. Code that fills several levels can share the common
// part, as long as a new field is never put in the middle.
struct DRIVER_INFO_6W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  LPWSTR pDependentFiles;
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
  // Like pDependentFiles, a list of strings ended by an empty one; a copy that stops at the first
  // zero keeps only the first name.
  LPWSTR pszzPreviousNames;
  FILETIME ftDriverDate;
  DWORDLONG dwlDriverVersion;
  LPWSTR pszMfgName;
  LPWSTR pszOEMUrl;
  LPWSTR pszHardwareID;
  LPWSTR pszProvider;
};
static_assert(sizeof(DRIVER_INFO_1W) == 8);
static_assert(sizeof(DRIVER_INFO_2W) == 48);
static_assert(sizeof(DRIVER_INFO_3W) == 80);
static_assert(sizeof(DRIVER_INFO_6W) == 136);
using PDRIVER_INFO_1W = DRIVER_INFO_1W*;
using PDRIVER_INFO_2W = DRIVER_INFO_2W*;
using PDRIVER_INFO_3W = DRIVER_INFO_3W*;
using PDRIVER_INFO_6W = DRIVER_INFO_6W*;

// The members end at byte 92, and the 8-byte alignment of the pointers rounds the size up to 96,
// so that records can stand in an array.
struct JOB_INFO_1W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pDatatype;
  LPWSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;
};
static_assert(sizeof(JOB_INFO_1W) == 96);

// Not an extension of JOB_INFO_1W: the two agree only up to pDocument, and PagesPrinted stands
// last here. A pointer to one can't be read as the other.
struct JOB_INFO_2W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pNotifyName;
  LPWSTR pDatatype;
  LPWSTR pPrintProcessor;
  LPWSTR pParameters;
  LPWSTR pDriverName;
  LPDEVMODEW pDevMode;
  LPWSTR pStatus;
  PSECURITY_DESCRIPTOR pSecurityDescriptor;
  // A combination of JOB_STATUS_ bits, while pStatus is a text for the same purpose.
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD TotalPages;
  DWORD Size;
  SYSTEMTIME Submitted;
  DWORD Time;
  DWORD PagesPrinted;
};
static_assert(sizeof(JOB_INFO_2W) == 160);
using PJOB_INFO_1W = JOB_INFO_1W*;
using PJOB_INFO_2W = JOB_INFO_2W*;

struct DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
};
static_assert(sizeof(DOC_INFO_1W) == 24);
using PDOC_INFO_1W = DOC_INFO_1W*;

// The level 1 record is just a name pointer, so an array of them has a stride of 8 bytes against
// 32 for level 2.
struct PORT_INFO_1W {
  LPWSTR pName;
};
struct PORT_INFO_2W {
  LPWSTR pPortName;
  LPWSTR pMonitorName;
  LPWSTR pDescription;
  DWORD fPortType;
  DWORD Reserved;
};
static_assert(sizeof(PORT_INFO_1W) == 8);
static_assert(sizeof(PORT_INFO_2W) == 32);
using PPORT_INFO_1W = PORT_INFO_1W*;
using PPORT_INFO_2W = PORT_INFO_2W*;

// Bits for fPortType: a port that both writes and reads has 0x0001 | 0x0002 = 0x0003.
constexpr DWORD PORT_TYPE_WRITE = 0x0001;
constexpr DWORD PORT_TYPE_READ = 0x0002;
constexpr DWORD PORT_TYPE_REDIRECTED = 0x0004;
constexpr DWORD PORT_TYPE_NET_ATTACHED = 0x0008;

struct MONITOR_INFO_1W {
  LPWSTR pName;
};
struct MONITOR_INFO_2W {
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDLLName;
};
static_assert(sizeof(MONITOR_INFO_1W) == 8);
static_assert(sizeof(MONITOR_INFO_2W) == 24);
using PMONITOR_INFO_1W = MONITOR_INFO_1W*;
using PMONITOR_INFO_2W = MONITOR_INFO_2W*;

// Change notifications (FindFirstPrinterChangeNotification).
struct PRINTER_NOTIFY_OPTIONS_TYPE {
  // Says whether the entries of pFields are printer fields or job fields.
  WORD Type;
  WORD Reserved0;
  DWORD Reserved1;
  DWORD Reserved2;
  // The number of WORDs at pFields, not their size in bytes.
  DWORD Count;
  PWORD pFields;
};
struct PRINTER_NOTIFY_OPTIONS {
  DWORD Version;
  DWORD Flags;
  // The number of entries at pTypes. Each entry leads on to its own field array, so reading the
  // options takes two nested loops.
  DWORD Count;
  PRINTER_NOTIFY_OPTIONS_TYPE* pTypes;
};
using PPRINTER_NOTIFY_OPTIONS = PRINTER_NOTIFY_OPTIONS*;

constexpr DWORD PRINTER_CHANGE_ADD_PRINTER = 0x00000001;
constexpr DWORD PRINTER_CHANGE_SET_PRINTER = 0x00000002;
constexpr DWORD PRINTER_CHANGE_DELETE_PRINTER = 0x00000004;
constexpr DWORD PRINTER_CHANGE_FAILED_CONNECTION_PRINTER = 0x00000008;
// Covers the whole low byte, wider than the four single bits above, whose union is 0x0F. An event
// is tested with a bitwise and, not by equality.
constexpr DWORD PRINTER_CHANGE_PRINTER = 0x000000FF;
constexpr DWORD PRINTER_CHANGE_ADD_JOB = 0x00000100;
constexpr DWORD PRINTER_CHANGE_SET_JOB = 0x00000200;
constexpr DWORD PRINTER_CHANGE_DELETE_JOB = 0x00000400;
constexpr DWORD PRINTER_CHANGE_WRITE_JOB = 0x00000800;
constexpr DWORD PRINTER_CHANGE_JOB = 0x0000FF00;
constexpr DWORD PRINTER_CHANGE_ADD_FORM = 0x00010000;
constexpr DWORD PRINTER_CHANGE_SET_FORM = 0x00020000;
constexpr DWORD PRINTER_CHANGE_DELETE_FORM = 0x00040000;
constexpr DWORD PRINTER_CHANGE_FORM = 0x00070000;
constexpr DWORD PRINTER_CHANGE_ADD_PORT = 0x00100000;
constexpr DWORD PRINTER_CHANGE_CONFIGURE_PORT = 0x00200000;
constexpr DWORD PRINTER_CHANGE_DELETE_PORT = 0x00400000;
constexpr DWORD PRINTER_CHANGE_PORT = 0x00700000;
constexpr DWORD PRINTER_CHANGE_ADD_PRINT_PROCESSOR = 0x01000000;
constexpr DWORD PRINTER_CHANGE_DELETE_PRINT_PROCESSOR = 0x04000000;
// Includes 0x02000000, which has no name of its own here.
constexpr DWORD PRINTER_CHANGE_PRINT_PROCESSOR = 0x07000000;
constexpr DWORD PRINTER_CHANGE_ADD_PRINTER_DRIVER = 0x10000000;
constexpr DWORD PRINTER_CHANGE_SET_PRINTER_DRIVER = 0x20000000;
constexpr DWORD PRINTER_CHANGE_DELETE_PRINTER_DRIVER = 0x40000000;
constexpr DWORD PRINTER_CHANGE_PRINTER_DRIVER = 0x70000000;
constexpr DWORD PRINTER_CHANGE_TIMEOUT = 0x80000000u;
// The union of the group masks from PRINTER_CHANGE_PRINTER to PRINTER_CHANGE_PRINTER_DRIVER.
// PRINTER_CHANGE_TIMEOUT lies outside it, so a wait for all changes doesn't ask for timeouts.
constexpr DWORD PRINTER_CHANGE_ALL = 0x7777FFFF;

// Access rights of printer and server handles.
constexpr DWORD SERVER_ACCESS_ADMINISTER = 0x00000001;
constexpr DWORD SERVER_ACCESS_ENUMERATE = 0x00000002;
constexpr DWORD PRINTER_ACCESS_ADMINISTER = 0x00000004;
constexpr DWORD PRINTER_ACCESS_USE = 0x00000008;
constexpr DWORD PRINTER_ACCESS_MANAGE_LIMITED = 0x00000040;
constexpr DWORD JOB_ACCESS_ADMINISTER = 0x00000010;
constexpr DWORD JOB_ACCESS_READ = 0x00000020;
constexpr DWORD SERVER_ALL_ACCESS = 0x000F0003;   // STANDARD_RIGHTS_REQUIRED | administer | enumerate
// 0x000F0000 | 0x4 | 0x8. PRINTER_ACCESS_MANAGE_LIMITED (0x40) isn't part of it.
constexpr DWORD PRINTER_ALL_ACCESS = 0x000F000C;  // STANDARD_RIGHTS_REQUIRED | administer | use
constexpr DWORD JOB_ALL_ACCESS = 0x000F0030;

// EnumPrintersW flags.
constexpr DWORD PRINTER_ENUM_DEFAULT = 0x00000001;
constexpr DWORD PRINTER_ENUM_LOCAL = 0x00000002;
constexpr DWORD PRINTER_ENUM_CONNECTIONS = 0x00000004;
// The same bit as PRINTER_ENUM_CONNECTIONS, so the two can't be told apart, and a switch with a
// case for each wouldn't compile.
constexpr DWORD PRINTER_ENUM_FAVORITE = 0x00000004;
constexpr DWORD PRINTER_ENUM_NAME = 0x00000008;
constexpr DWORD PRINTER_ENUM_REMOTE = 0x00000010;
constexpr DWORD PRINTER_ENUM_SHARED = 0x00000020;
constexpr DWORD PRINTER_ENUM_NETWORK = 0x00000040;

// SetPrinterW commands.
constexpr DWORD PRINTER_CONTROL_PAUSE = 1;
constexpr DWORD PRINTER_CONTROL_RESUME = 2;
constexpr DWORD PRINTER_CONTROL_PURGE = 3;
// Commands are consecutive numbers: 3 is PURGE and not PAUSE with RESUME, so they mustn't be
// combined or tested as bits.
constexpr DWORD PRINTER_CONTROL_SET_STATUS = 4;

// Bits that may hold at once: a paused printer without paper has 0x01 | 0x10 = 0x11. A comparison
// with a single value would miss such a state.
constexpr DWORD PRINTER_STATUS_PAUSED = 0x00000001;
constexpr DWORD PRINTER_STATUS_ERROR = 0x00000002;
constexpr DWORD PRINTER_STATUS_PENDING_DELETION = 0x00000004;
constexpr DWORD PRINTER_STATUS_PAPER_JAM = 0x00000008;
constexpr DWORD PRINTER_STATUS_PAPER_OUT = 0x00000010;
constexpr DWORD PRINTER_STATUS_MANUAL_FEED = 0x00000020;
constexpr DWORD PRINTER_STATUS_PAPER_PROBLEM = 0x00000040;
constexpr DWORD PRINTER_STATUS_OFFLINE = 0x00000080;
constexpr DWORD PRINTER_STATUS_IO_ACTIVE = 0x00000100;
constexpr DWORD PRINTER_STATUS_BUSY = 0x00000200;
constexpr DWORD PRINTER_STATUS_PRINTING = 0x00000400;
constexpr DWORD PRINTER_STATUS_NOT_AVAILABLE = 0x00001000;
constexpr DWORD PRINTER_STATUS_WAITING = 0x00002000;
constexpr DWORD PRINTER_STATUS_PROCESSING = 0x00004000;
constexpr DWORD PRINTER_STATUS_INITIALIZING = 0x00008000;
constexpr DWORD PRINTER_STATUS_USER_INTERVENTION = 0x00100000;
constexpr DWORD PRINTER_STATUS_DRIVER_UPDATE_NEEDED = 0x04000000;

// Lasting properties of the queue, kept apart from the status bits although the numbers overlap:
// 0x00000001 is QUEUED here and PAUSED there.
constexpr DWORD PRINTER_ATTRIBUTE_QUEUED = 0x00000001;
constexpr DWORD PRINTER_ATTRIBUTE_DIRECT = 0x00000002;
constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x00000004;
constexpr DWORD PRINTER_ATTRIBUTE_SHARED = 0x00000008;
constexpr DWORD PRINTER_ATTRIBUTE_NETWORK = 0x00000010;
constexpr DWORD PRINTER_ATTRIBUTE_HIDDEN = 0x00000020;
constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x00000040;
constexpr DWORD PRINTER_ATTRIBUTE_ENABLE_DEVQ = 0x00000080;
constexpr DWORD PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS = 0x00000100;
constexpr DWORD PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST = 0x00000200;
constexpr DWORD PRINTER_ATTRIBUTE_WORK_OFFLINE = 0x00000400;
constexpr DWORD PRINTER_ATTRIBUTE_ENABLE_BIDI = 0x00000800;
constexpr DWORD PRINTER_ATTRIBUTE_RAW_ONLY = 0x00001000;
constexpr DWORD PRINTER_ATTRIBUTE_PUBLISHED = 0x00002000;
constexpr DWORD PRINTER_ATTRIBUTE_FAX = 0x00004000;

// SetJobW commands.
constexpr DWORD JOB_CONTROL_PAUSE = 1;
constexpr DWORD JOB_CONTROL_RESUME = 2;
constexpr DWORD JOB_CONTROL_CANCEL = 3;
constexpr DWORD JOB_CONTROL_RESTART = 4;
// Differs in number from JOB_CONTROL_CANCEL, so code that treats both as removal must test for 3
// and 5.
constexpr DWORD JOB_CONTROL_DELETE = 5;
constexpr DWORD JOB_CONTROL_SENT_TO_PRINTER = 6;
constexpr DWORD JOB_CONTROL_LAST_PAGE_EJECTED = 7;
constexpr DWORD JOB_CONTROL_RETAIN = 8;
constexpr DWORD JOB_CONTROL_RELEASE = 9;

constexpr DWORD JOB_STATUS_PAUSED = 0x00000001;
constexpr DWORD JOB_STATUS_ERROR = 0x00000002;
// Can stand beside SPOOLING or PRINTING: a job deleted while it is written has 0x04 | 0x08 = 0x0C.
constexpr DWORD JOB_STATUS_DELETING = 0x00000004;
constexpr DWORD JOB_STATUS_SPOOLING = 0x00000008;
constexpr DWORD JOB_STATUS_PRINTING = 0x00000010;
constexpr DWORD JOB_STATUS_OFFLINE = 0x00000020;
constexpr DWORD JOB_STATUS_PAPEROUT = 0x00000040;
constexpr DWORD JOB_STATUS_PRINTED = 0x00000080;
constexpr DWORD JOB_STATUS_DELETED = 0x00000100;
constexpr DWORD JOB_STATUS_BLOCKED_DEVQ = 0x00000200;
constexpr DWORD JOB_STATUS_USER_INTERVENTION = 0x00000400;
constexpr DWORD JOB_STATUS_RESTART = 0x00000800;
constexpr DWORD JOB_STATUS_COMPLETE = 0x00001000;
constexpr DWORD JOB_STATUS_RETAINED = 0x00002000;
constexpr DWORD JOB_STATUS_RENDERING_LOCALLY = 0x00004000;

// Queue positions count from 1, which leaves 0 free to mean that no position is asked for.
constexpr DWORD JOB_POSITION_UNSPECIFIED = 0;

// DeletePrinterDriverExW flags.
constexpr DWORD DPD_DELETE_UNUSED_FILES = 0x00000001;
// Makes the version argument of the call count; it may be combined with one of the file flags.
constexpr DWORD DPD_DELETE_SPECIFIC_VERSION = 0x00000002;
constexpr DWORD DPD_DELETE_ALL_FILES = 0x00000004;

// What the standard TCP/IP port monitor exchanges through XcvDataW ("AddPort", "ConfigPort", "GetConfigInfo",
// "DeletePort").
constexpr size_t MAX_PORTNAME_LEN = 64;
constexpr size_t MAX_NETWORKNAME_LEN = 49;
constexpr size_t MAX_SNMP_COMMUNITY_STR_LEN = 33;
constexpr size_t MAX_QUEUENAME_LEN = 33;
constexpr size_t MAX_IPADDR_STR_LEN = 16;
constexpr size_t MAX_DEVICEDESCRIPTION_STR_LEN = 257;
constexpr DWORD PROTOCOL_RAWTCP_TYPE = 1;
constexpr DWORD PROTOCOL_LPR_TYPE = 2;

// Travels as raw bytes in XcvDataW, with its texts held inline rather than through pointers, so
// one block carries everything.
struct PORT_DATA_1 {
  WCHAR sztPortName[MAX_PORTNAME_LEN];
  DWORD dwVersion;
  DWORD dwProtocol;
  // The size of the whole record in bytes, 964 here.
  DWORD cbSize;
  DWORD dwReserved;
  WCHAR sztHostAddress[MAX_NETWORKNAME_LEN];
  WCHAR sztSNMPCommunity[MAX_SNMP_COMMUNITY_STR_LEN];
  DWORD dwDoubleSpool;
  WCHAR sztQueue[MAX_QUEUENAME_LEN];
  WCHAR sztIPAddress[MAX_IPADDR_STR_LEN];
  // Ends at offset 950, and 2 bytes of padding bring dwPortNumber to 952. Changing this length
  // moves the three fields behind it.
  BYTE Reserved[540];
  DWORD dwPortNumber;
  DWORD dwSNMPEnabled;
  DWORD dwSNMPDevIndex;
};
static_assert(sizeof(PORT_DATA_1) == 964);
using PPORT_DATA_1 = PORT_DATA_1*;

// Despite its prefix, psztPortName is an inline array and not a pointer. 128 + 98 = 226 bytes are
// padded to 228 before dwVersion, which gives 236 in all.
struct DELETE_PORT_DATA_1 {
  WCHAR psztPortName[MAX_PORTNAME_LEN];
  BYTE Reserved[98];
  DWORD dwVersion;
  DWORD dwReserved;
};
static_assert(sizeof(DELETE_PORT_DATA_1) == 236);
using PDELETE_PORT_DATA_1 = DELETE_PORT_DATA_1*;

// The input of a "GetConfigInfo" request; the answer comes back separately in the output buffer of
// XcvDataW, as a PORT_DATA_1.
struct CONFIG_INFO_DATA_1 {
  BYTE Reserved[128];
  DWORD dwVersion;
};
static_assert(sizeof(CONFIG_INFO_DATA_1) == 132);
using PCONFIG_INFO_DATA_1 = CONFIG_INFO_DATA_1*;
