// The send dialog's string table (English, United States).
#include <utility>

#include "platform/file/Resource.h"
#include "senddialog/frame/DialogStrings.h"

namespace ZuDovecastBusinessLogicLib {
namespace {

// Only the address of this constant matters, not its value. The strings are registered under it
// and LoadDialogString finds the module by it, so both places must use the same object. It has to
// stay in the module that owns the table.
const char kAnchor = 0;

// 29163 is not in the table: its callers fall back to their built-in text.
constexpr std::pair<UINT, const char16_t*> kEnglish[] = {
    {15002, u"Starting Up..."},
    {29000, u"Send"},
    {29019, u"&Send Fax"},
    {29034, u"OK"},
    {29079, u"Scanning Document(s)"},
    {29083, u"Select Scan Device"},
    {29087, u"Select Company Logo"},
    {29088, u"Fax Cover Page"},
    {29091, u"Preview"},
    {29094, u"Comments"},
    {29097, u"Subject"},
    {29103, u"Name"},
    {29104, u"Company"},
    {29105, u"Home Fax"},
    {29106, u"Business Fax"},
    {29107, u"Search Contacts"},
    {29108, u"Add Contact"},
    {29109, u"Enter a name to add a new contact."},
    {29110, u"Save Contact"},
    {29111, u"Enter a name to save the contact."},
    {29112, u"Either a Home or Business Fax is necessary to add a new contact."},
    {29113, u"Either a Home or Business Fax is necessary to save the contact."},
    {29114, u"The Home Fax number is invalid. Only the following characters are allowed. '0123456789.,-+()#*RW '."},
    {29115, u"The Business Fax number is invalid. Only the following characters are allowed. '0123456789.,-+()#*RW '."},
    {29116, u"Edit a contact."},
    {29117, u"You must check a single item that you wish to edit."},
    {29118, u"Remove contacts."},
    {29119, u"You must check one or more items that you wish to remove."},
    {29120, u"Are you sure you wish to remove the selected contacts?"},
    {29121, u"Note: Click the Cover Page button or icon to add a fax cover page."},
    {29122, u"Note: Invalid Fax Number."},
    {29123, u"Save"},
    {29124, u"Cancel"},
    {29125, u"Edit"},
    {29126, u"Import"},
    {29128, u"Black && White"},
    {29129, u"Color"},
    {29130, u"Standard"},
    {29131, u"Fine"},
    {29132, u"Very Fine"},
    {29133, u"Superfine"},
    {29134, u"Letter"},
    {29135, u"A4"},
    {29136, u"Legal"},
    {29137, u"Done"},
    {29138, u"Cancel"},
    {29139, u"Fax Contacts"},
    {29140, u"Recent Faxes"},
    {29142, u"Remove"},
    {29143, u"Recipients Name"},
    {29144, u"Recipients Company Name"},
    {29145, u"Recipients Number"},
    {29146, u"Fax Number"},
    {29147, u"To ..."},
    {29148, u"Type a recipient's name or number and click add."},
    {29149, u"Add"},
    {29150, u"Add Cover Page"},
    {29151, u"Add Scan"},
    {29152, u"Settings"},
    {29153, u"My Fax Document"},
    {29159, u"Fax Settings"},
    {29161, u"Date the fax was sent"},
    {29162, u"Date & Time"},
    {29164, u"ID"},
    {29165, u"Add as Recipient"},
    {29166, u"<Invalid> Type a recipient's name or number and click add.\rFax Number: Only the following characters are allowed. '0123456789.,-+()#*RW '."},
    {29173, u"The scanner is currently in use.  Please wait until your previous task is complete and then try  scanning again."},
    {29174, u"The scanner Automatic Document Feeder (ADF) is jammed.  Remove the paper jam, insert the pages to scan into the ADF and try again."},
    {29175, u"Scanner Unreachable"},
    {29176, u"An error occurred while scanning."},
    {29177, u"Color:"},
    {29178, u"Contrast:"},
    {29179, u"Page Size:"},
    {29180, u"Resolution:"},
    {29181, u"Sender Information"},
    {29182, u"Sender Fields"},
    {29183, u"The scan has been cancelled."},
    {29184, u"Add a Contact"},
    {29185, u"Enter the name, company and fax number, and click Add Contact."},
    {29186, u"Contacts"},
    {29187, u"Select one or more contacts, and click Done."},
    {29188, u"Unable to locate scanner."},
    {29189, u"PC Fax Contacts"},
    {29190, u"Fax Phonebook"},
    {29196, u"Fax number is necessary to save the contact."},
    {29197, u"The Fax number is invalid. Only the following characters are allowed. '0123456789.,-+()#*RW '."},
    {29201, u"Adding Fax Contact..."},
    {29202, u"Updating Fax Contact..."},
    {29203, u"Deleting Fax Contact..."},
    {29205, u"You have reached the maximum number of Fax Phonebook entries."},
    {29206, u"Fax Phonebook ID"},
    {29207, u"Fax Phonebook Name"},
    {29208, u"Fax Phonebook Fax Number"},
    {29209, u"Adding Fax Phonebook..."},
    {29210, u"Updating Fax Phonebook..."},
    {29211, u"Deleting Fax Phonebook..."},
    {29213, u"Browse"},
    {29214, u"Photo"},
    {30008, u"From"},
    {30046, u"Company name"},
    {30048, u"Company address"},
    {30050, u"City"},
    {30052, u"ST ZIP Code"},
    {30057, u"Phone number"},
    {30060, u"Fax number"},
    {30062, u"Email"},
    {30064, u"Website"},
    {30065, u"SENDER'S REFERENCE NUMBER:"},
    {30066, u"YOUR REFERENCE NUMBER:"},
    {30079, u"Urgent"},
    {30080, u"For Review"},
    {30081, u"Please Comment"},
    {30082, u"Please Reply"},
    {30086, u"Contemporary"},
    {30087, u"Elegant"},
    {30088, u"Professional"},
    {30094, u"Simple Business"},
    {30095, u"Urban"},
    {38000, u"Scan Message"},
    {38001, u"Notice:"},
    {38002, u"The printer that you are using contains a B size scan glass which is larger than the allowed size for fax pages. The images that you import will therefore need to be cropped to fit the document size that you are using. Position your images according to the guides as seen on the left."},
    {38003, u"Do not show this notice again"},
    {38004, u"OK"},
};

// The lambda runs once, during static initialisation, and files each table entry under 0x0409, the
// language identifier of United States English. The table itself is constexpr and therefore ready
// before this runs. RegisterString may be called before other source files have finished their own
// static initialisation, so it must not depend on that. A new text needs only a new row in the
// table. The texts are literals and live as long as the module, so their addresses stay valid
// after registration.
const bool kRegistered = [] {
  for (const auto& [uId, pszText] : kEnglish) zu::file::RegisterString(&kAnchor, 0x0409, uId, pszText);
  return true;
}();

}  // namespace

// Looks the text up through LoadStringW rather than by searching the table. On failure wsText
// keeps what it held, so a caller can tell a missing text by the result and use its own default:
// identifier 29163 gives false. Mentioning kRegistered in the body does not register anything; a
// call made from another file's static initialisation could come before the registration and find
// no text.
bool LoadDialogString(UINT uId, std::u16string& wsText) {
  (void)kRegistered;
  // With a buffer size of 0, LoadStringW copies nothing and instead stores the address of the text
  // in the place the buffer argument points to. That is why the address of this pointer is passed,
  // cast to a string pointer. The text it then points to is read-only and is not ours to free.
  LPWSTR pszText = nullptr;
  // The result is the length in characters, without a terminator: "Send" under 29000 gives 4.
  const int nLength =
      LoadStringW(reinterpret_cast<HINSTANCE>(zu::file::ModuleOfAddress(&kAnchor)), uId, reinterpret_cast<LPWSTR>(&pszText), 0);
  // A length of 0 means not found, so an entry with an empty text would also count as missing. The
  // pointer is tested too, since it is read next.
  if (nLength <= 0 || pszText == nullptr) return false;
  // The length is passed explicitly because a string reached this way need not end with a zero
  // character. The copy makes the caller's text independent of the table. Doubled ampersands stay
  // as they are: "Black && White" arrives with all 14 characters.
  wsText.assign(pszText, static_cast<size_t>(nLength));
  return true;
}

}  // namespace ZuDovecastBusinessLogicLib
