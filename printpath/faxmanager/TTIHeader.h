#pragma once
// The texts of the fax header line (the transmitting terminal identification) that the page store composes for
// each page into its header description while the stage-3 chain is built: the date and time at the left on the
// first page, the sender's header name and fax number in the middle, the page number at the right.
#include <string>

#include "platform/base/WinTypes.h"
#include "printpath/imagepipeline/HeaderTransform.h"

namespace ZuFax {

class CFaxImagePipe;

// Fills the three texts, the face and character set for the system's ANSI code page, and the point size of
// ".QdBWFax" pages at resolution value 1 (18 points). An unknown page changes nothing (ZU_E_FAX_FAILURE).
// Texts longer than 79 characters are cut there.
HRESULT ComposeTTIHeader(const CFaxImagePipe& store, const std::u16string& wsHeaderName,
                         const std::u16string& wsFaxNumber, DWORD nPageID, ZuImagePipeline::HeaderInfo& header);
// Face "Arial" ("MS Mincho" for code page 932) and the character set of the code page.
void SetupTTIFontInfo(UINT nCodePage, ZuImagePipeline::HeaderInfo& header);
// The local date and time as "%b %d %y %I:%M %p" formats it in the C locale ("Mar 05 24 02:07 PM").
void FormatDateAndTime(std::u16string& wsDateTime);

}  // namespace ZuFax
