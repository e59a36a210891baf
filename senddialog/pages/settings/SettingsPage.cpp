// The settings page: black and white or colour, contrast, resolution and page size, filled from the job settings
// record and written back into it by Done.
#include <tuple>

#include "foundation/logging/Logging.h"
#include "platform/base/WideFormat.h"
#include "senddialog/frame/PageItems.h"
#include "senddialog/mediator/DovecastDialogMediator.h"

// Fills the fax settings page from the settings record, keeps its controls in step while the user
// works, and turns them back into a record when Done is clicked. Between those points the controls
// themselves hold the pending choices: the click and scroll handlers change only items on the page
// and then sync the front ends. Done copies the record, overlays what the controls report and
// records the result, while Cancel puts recorded values back into controls and records nothing.
// Initialization must therefore run first, because the later handlers read the states and
// positions it sets.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

namespace {

constexpr INT kItemColorLabel = 28028;
constexpr INT kItemBlackImage = 28029;
constexpr INT kItemBlackButton = 28030;
constexpr INT kItemColorImage = 28031;
constexpr INT kItemColorButton = 28032;
constexpr INT kItemContrastLabel = 28033;
constexpr INT kItemContrastSlider = 28034;
constexpr INT kItemResolutionLabel = 28035;
constexpr INT kItemResolutionList = 28036;
constexpr INT kItemDoneButton = 28038;
constexpr INT kItemCancelButton = 28039;
constexpr INT kItemSampleImage = 28099;
constexpr INT kItemPageTitle = 28113;
constexpr INT kItemPageSizeLabel = 28118;
constexpr INT kItemPageSizeList = 28119;
constexpr INT kItemContrastValue = 28124;
// Goes along with both action 95, raised after the page is filled, and action 111, raised by Done
// and Cancel.
constexpr DWORD kTargetSettingsPage = 28027;

// Slider properties.
constexpr INT kPropMinimum = 20;
constexpr INT kPropMaximum = 21;
// The slider keeps its value in this property, while the buttons and lists keep theirs in
// kPropStateOrIndex. Done has to read each control through the matching one.
constexpr INT kPropPosition = 22;
constexpr INT kPropSteps = 23;

// Image items receive the picture's name through their text, so these are names written in digits
// and not numbers.
constexpr const char16_t* kSampleColor = u"28100";
constexpr const char16_t* kSampleBlack = u"28120";

// Item properties are integers, so conditions pass through here to become exactly 1 or 0.
INT Flag(bool b) { return b ? 1 : 0; }

// The picture name goes in as the item's text and kPropImageKind is set with it, at a fixed size
// of 280 by 23. Initialization and both colour-mode handlers share this helper, so the sample
// keeps its size whichever picture is shown.
void FillSampleImage(ZuUISeparation::CControl* pItem, const char16_t* pszImage) {
  SetItemText(pItem, pszImage);
  SetItemProperties(pItem, {{kPropEnabled, 1},
                            {kPropChanged, 1},
                            {kPropShown, 1},
                            {kPropImageKind, 1},
                            {kPropHeight, 23},
                            {kPropWidth, 280}});
}

}  // namespace

// Works on a local copy of the record and sets each item's text or values before its properties,
// raising the page action only at the end. The page size and resolution indexes and the contrast
// go into the controls unchecked, so the record must already hold values that fit the lists and
// the slider.
void CDovecastDialogUIColleague::Handle_ST_Initialize_Data() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_ST_Initialize_Data");
  CDovecastSettingsInfo settings;
  settings = State().m_Settings;
  // Only the exact value 1 counts as colour here, and likewise only a device flag of 1 allows it.
  const bool bColor = settings.m_bColor == 1;
  const bool bColorAllowed = settings.m_nDeviceFlag == 1;
  auto label = [this](INT nItem, UINT uId, const char16_t* pszDefault) {
    ZuUISeparation::CControl* pItem = FindControl(nItem);
    SetItemText(pItem, LocalizedString(uId, pszDefault));
    SetItemProperties(pItem, {{kPropChanged, 1}, {kPropShown, 1}, {kPropEnabled, 1}});
  };
  auto buttonImage = [this](INT nItem, const char16_t* pszImage) {
    ZuUISeparation::CControl* pItem = FindControl(nItem);
    SetItemText(pItem, pszImage);
    SetItemProperties(pItem, {{kPropEnabled, 1},
                              {kPropChanged, 1},
                              {kPropShown, 1},
                              {kPropImageKind, 1},
                              {kPropHeight, 44},
                              {kPropWidth, 34}});
  };

  ZuUISeparation::CControl* pBlack = FindControl(kItemBlackButton);
  // In Windows control text a doubled ampersand shows as one; a single one would mark a shortcut
  // key.
  SetItemText(pBlack, LocalizedString(29128, u"Black && White"));
  SetItemProperties(pBlack, {{kPropStateOrIndex, Flag(!bColor)}, {kPropEnabled, 1}, {kPropChanged, 1}, {kPropShown, 1}});
  buttonImage(kItemBlackImage, u"28089");
  ZuUISeparation::CControl* pColor = FindControl(kItemColorButton);
  SetItemText(pColor, LocalizedString(29129, u"Color"));
  // The pressed state follows the record, while the enabled state follows the device. With
  // m_bColor 0 and m_nDeviceFlag 1 the button is up but can be clicked.
  SetItemProperties(pColor, {{kPropStateOrIndex, Flag(bColor)},
                             {kPropEnabled, Flag(bColorAllowed)},
                             {kPropChanged, 1},
                             {kPropShown, 1}});
  buttonImage(kItemColorImage, u"28090");
  // The colour sample needs both the recorded choice and a device that allows colour; otherwise
  // the black sample is used.
  FillSampleImage(FindControl(kItemSampleImage), bColorAllowed && bColor ? kSampleColor : kSampleBlack);

  ZuUISeparation::CControl* pPageSize = FindControl(kItemPageSizeList);
  // Done stores the selected index, not the text, so the order of these entries gives m_nMediaSize
  // its meaning. Reordering them would change what existing records select.
  SetItemValues(pPageSize, {LocalizedString(29134, u"Letter"), LocalizedString(29135, u"A4"),
                            LocalizedString(29136, u"Legal")});
  SetItemProperties(pPageSize, {{kPropStateOrIndex, settings.m_nMediaSize}, {kPropChanged, 1}, {kPropEnabled, 1},
                                {kPropShown, 1}});
  ZuUISeparation::CControl* pResolution = FindControl(kItemResolutionList);
  // The device type changes only the wording of the third entry. The list has four entries either
  // way, so a stored resolution index keeps its place for both kinds of device.
  SetItemValues(pResolution, {LocalizedString(29130, u"Standard"), LocalizedString(29131, u"Fine"),
                              settings.m_wsDeviceType == u"Tonerra" ? LocalizedString(29133, u"Superfine")
                                                                    : LocalizedString(29132, u"Very Fine"),
                              LocalizedString(29214, u"Photo")});
  // Resolution can be chosen only for black and white. In colour the list is disabled but still
  // shows the recorded index.
  SetItemProperties(pResolution, {{kPropStateOrIndex, settings.m_nResolutionIndex},
                                  {kPropChanged, 1},
                                  {kPropEnabled, Flag(!bColor)},
                                  {kPropShown, 1}});
  // Both tuples must deduce to the same type for the braced list to compile, which is why the text
  // ids carry the unsigned suffix in both.
  for (const auto& [nItem, uId, pszDefault] :
       {std::tuple{kItemDoneButton, 29137u, u"Done"}, std::tuple{kItemCancelButton, 29138u, u"Cancel"}}) {
    ZuUISeparation::CControl* pItem = FindControl(nItem);
    SetItemText(pItem, LocalizedString(uId, pszDefault));
    SetItemProperties(pItem, {{kPropEnabled, 1}, {kPropChanged, 1}, {kPropShown, 1}});
  }
  // The recorded contrast is the slider position itself, from 0 to 8, with no conversion either
  // way. A record holding 5 puts the slider at 5 and the text beside it reads "5".
  SetItemProperties(FindControl(kItemContrastSlider), {{kPropEnabled, 1},
                                                       {kPropChanged, 1},
                                                       {kPropShown, 1},
                                                       {kPropMinimum, 0},
                                                       {kPropMaximum, 8},
                                                       {kPropPosition, settings.m_nContrastIndex},
                                                       {kPropSteps, 8}});
  ZuUISeparation::CControl* pValue = FindControl(kItemContrastValue);
  SetItemText(pValue, zu::FormatW(u"%d", settings.m_nContrastIndex));
  SetItemProperties(pValue, {{kPropChanged, 1}, {kPropShown, 1}, {kPropEnabled, 1}});
  label(kItemColorLabel, 29177, u"Color:");
  label(kItemContrastLabel, 29178, u"Contrast:");
  label(kItemPageSizeLabel, 29179, u"Page Size:");
  label(kItemResolutionLabel, 29180, u"Resolution:");
  ZuUISeparation::CControl* pTitle = FindControl(kItemPageTitle);
  SetItemText(pTitle, LocalizedString(29159, u"Fax Settings"));
  SetItemProperties(pTitle, {{kPropChanged, 1}});

  // Raised last, when the items already hold their texts and states.
  RaiseActionWithId(95, kTargetSettingsPage);
}

// Makes the two buttons exclusive by giving the colour button the opposite of this one's state.
// Pressed, it enables contrast and resolution and shows the black sample; the record stays as it
// was until Done.
void CDovecastDialogUIColleague::Handle_ST_Black_Button_Clicked() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_ST_Black_Button_Clicked");
  const bool bPressed = GetItemProperty(FindControl(kItemBlackButton), kPropStateOrIndex) != 0;
  SetItemProperties(FindControl(kItemColorButton), {{kPropStateOrIndex, Flag(!bPressed)}});
  for (INT nItem : {kItemContrastSlider, kItemContrastValue, kItemResolutionList})
    SetItemProperties(FindControl(nItem), {{kPropEnabled, Flag(bPressed)}, {kPropChanged, 1}});
  FillSampleImage(FindControl(kItemSampleImage), bPressed ? kSampleBlack : kSampleColor);
  SyncFrontEnds();
}

// The mirror of the black handler except for resolution, which is enabled by the opposite state.
// With colour pressed, the black button goes to 0, contrast is enabled, resolution is disabled and
// the sample becomes 28100.
void CDovecastDialogUIColleague::Handle_ST_Color_Button_Clicked() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_ST_Color_Button_Clicked");
  const bool bPressed = GetItemProperty(FindControl(kItemColorButton), kPropStateOrIndex) != 0;
  SetItemProperties(FindControl(kItemBlackButton), {{kPropStateOrIndex, Flag(!bPressed)}});
  for (INT nItem : {kItemContrastSlider, kItemContrastValue})
    SetItemProperties(FindControl(nItem), {{kPropEnabled, Flag(bPressed)}, {kPropChanged, 1}});
  SetItemProperties(FindControl(kItemResolutionList), {{kPropEnabled, Flag(!bPressed)}, {kPropChanged, 1}});
  FillSampleImage(FindControl(kItemSampleImage), bPressed ? kSampleColor : kSampleBlack);
  SyncFrontEnds();
}

// Only the number beside the slider is refreshed. The new contrast lives in the slider's position
// until Done reads it from there.
void CDovecastDialogUIColleague::Handle_ST_Contrast_Scroll_Moved() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_ST_Contrast_Scroll_Moved");
  const INT nPosition = GetItemProperty(FindControl(kItemContrastSlider), kPropPosition);
  ZuUISeparation::CControl* pValue = FindControl(kItemContrastValue);
  SetItemText(pValue, zu::FormatW(u"%d", nPosition));
  SetItemProperties(pValue, {{kPropChanged, 1}, {kPropShown, 1}, {kPropEnabled, 1}});
  SyncFrontEnds();
}

void CDovecastDialogUIColleague::Handle_ST_Done_Button_Clicked() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_ST_Done_Button_Clicked");
  CDovecastSettingsInfo settings;
  // Starting from the current record carries along the fields this page does not edit, such as the
  // device type and the device flag.
  settings = State().m_Settings;
  // Colour wins when both report pressed; neither keeps the record's choice.
  if (GetItemProperty(FindControl(kItemBlackButton), kPropStateOrIndex) != 0) settings.m_bColor = 0;
  if (GetItemProperty(FindControl(kItemColorButton), kPropStateOrIndex) != 0) settings.m_bColor = 1;
  // A list or slider that cannot be found leaves the recorded value in place, where reading
  // through a null pointer would crash.
  if (ZuUISeparation::CControl* pItem = FindControl(kItemResolutionList))
    settings.m_nResolutionIndex = pItem->GetProperty(kPropStateOrIndex);
  if (ZuUISeparation::CControl* pItem = FindControl(kItemContrastSlider))
    settings.m_nContrastIndex = pItem->GetProperty(kPropPosition);
  if (ZuUISeparation::CControl* pItem = FindControl(kItemPageSizeList))
    settings.m_nMediaSize = pItem->GetProperty(kPropStateOrIndex);
  // The record is updated before the action is raised, so that whatever the action starts finds
  // the new choices.
  RecordSettingsInfo(settings);
  RaiseActionWithId(111, kTargetSettingsPage);
}

// Takes the values from the record, which the handlers for clicks and scrolling never touch, so it
// still holds what was last recorded.
void CDovecastDialogUIColleague::Handle_ST_Cancel_Button_Clicked() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::Handle_ST_Cancel_Button_Clicked");
  CDovecastSettingsInfo settings;
  settings = State().m_Settings;
  SetItemProperties(FindControl(kItemBlackButton), {{kPropStateOrIndex, Flag(settings.m_bColor == 0)}, {kPropChanged, 1}});
  SetItemProperties(FindControl(kItemColorButton), {{kPropStateOrIndex, Flag(settings.m_bColor != 0)}, {kPropChanged, 1}});
  SetItemProperties(FindControl(kItemResolutionList),
                    {{kPropStateOrIndex, settings.m_nResolutionIndex}, {kPropChanged, 1}});
  SetItemProperties(FindControl(kItemContrastSlider), {{kPropPosition, settings.m_nContrastIndex}, {kPropChanged, 1}});
  // The same action and target as Done, so the two ways out differ only in whether the record was
  // written.
  RaiseActionWithId(111, kTargetSettingsPage);
}

}  // namespace ZuDovecastBusinessLogicLib
