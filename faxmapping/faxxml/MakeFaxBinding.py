#!/usr/bin/env python3
"""Writes the fax binding: FaxXmlTables.cpp (binder tables) and FaxXmlTypes.h (element classes). Run from this
folder: python3 MakeFaxBinding.py

The model below transcribes the used elements of the fax and address-book trees, in schema order; elements that no
reader or payload touches are left out. The table and class writers are the common binding's
(datamodel/vedraxml/MakeBinding.py), run over this model and renamed into ZuFaxXml."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "datamodel", "vedraxml"))
import MakeBinding as mb  # noqa: E402
from MakeBinding import A, E, S, C, U, Type  # noqa: E402

P = "/schemas/imaging/con/"
NAMESPACES = [
    ("", ""),
    ("dd", P + "dictionaries/1.0/"),
    ("dd2", P + "dictionaries/2008/10/10"),
    ("dd3", P + "dictionaries/2009/04/06"),
    ("fax", P + "fax/2008/06/13"),
    ("vedra", P + "vedra/2007/09/21"),
    ("ns1", P + "vedra/addressbook/2015/12/08"),
    ("ns2", P + "vedra/addressbookcap/2015/12/08"),
    ("cccap", P + "vedra/consumableconfigcap/2007/11/19"),
    ("ccdyn", P + "vedra/consumableconfigdyn/2007/11/19"),
    ("faxactlgcap", P + "vedra/faxactivitylogcap/2008/01/25"),
    ("faxactlgdyn", P + "vedra/faxactivitylogdyn/2008/01/25"),
    ("faxblklistcap", P + "vedra/faxblklistcap/2008/04/03"),
    ("faxblklistdyn", P + "vedra/faxblklistdyn/2008/04/03"),
    ("faxcfgcap", P + "vedra/faxconfigcap/2009/03/03"),
    ("faxcfgdyn", P + "vedra/faxconfigdyn/2009/03/03"),
    ("fpbcap", P + "vedra/faxphonebookcap/2008/03/17"),
    ("fpbdyn", P + "vedra/faxphonebookdyn/2008/03/17"),
    ("faxtestcap", P + "vedra/faxtestcap/2009/03/16"),
    ("faxtestdyn", P + "vedra/faxtestdyn/2009/03/16"),
    ("fucap", P + "vedra/faxuploadcap/2008/08/12"),
    ("fu", P + "vedra/faxuploaddyn/2008/07/01"),
    ("pfcap", P + "vedra/printtofaxcap/2008/11/24"),
    ("pf", P + "vedra/printtofaxdyn/2008/11/24"),
    ("pwg", P + "pwg/sm/1.0/"),
    ("cid", P + "rest/calleridlist/2009/08/17"),
    ("xs", None),
]

INPUT_BIN = ["ADF", "CdTray", "EnvFeed", "External", "Flatbed", "ManualFeed", "MultiPurpose_Tray", "Other",
             "PhotoTray", "PrinterSelect", "RearManualFeed", "RearTray", "Roll1", "Roll2", "Roll3", "Roll4", "Roll5",
             "Roll6", "TopFeedTray"] + ["Tray%d" % i for i in range(1, 16)]
TEST_RESULT = ["passed", "failed", "notperformed"]
UI_STRING = "vedra:UIAttributeString"
UI_RANGE = "vedra:UIAttributeRange"


def empty(ns, *names):
    return [C(ns, n) for n in names]


TYPES = [
    C("", "ZuVedraXml", cpp="CZuVedraXml", members=[
        E("faxcfgcap", "FaxConfigCap", "faxcfgcap:FaxConfigCap"),
        E("faxcfgdyn", "FaxConfigDyn", "faxcfgdyn:FaxConfigDyn"),
        E("faxtestcap", "FaxTestCap", "faxtestcap:FaxTestCap"),
        E("faxtestdyn", "FaxTestDyn", "faxtestdyn:FaxTestDyn"),
        E("faxtestdyn", "FaxTestStatus", "faxtestdyn:FaxTestStatus"),
        E("pf", "DovecastDyn", "pf:DovecastDyn"),
        E("pf", "DovecastStatus", "pf:DovecastStatus"),
        E("cccap", "ConsumableConfigCap", "cccap:ConsumableConfigCap"),
        E("faxblklistcap", "FaxBlockListCap", "faxblklistcap:FaxBlockListCap"),
        E("faxblklistdyn", "FaxBlockListDyn", "faxblklistdyn:FaxBlockListDyn"),
        E("fpbcap", "FaxPhoneBookCap", "fpbcap:FaxPhoneBookCap"),
        E("fpbdyn", "FaxPhoneBookDyn", "fpbdyn:FaxPhoneBookDyn"),
        E("fpbdyn", "FaxPhoneBookEntry", "fpbdyn:FaxPhoneBookEntry"),
        E("cid", "CallerIdList", "cid:CallerIdList"),
        E("faxactlgcap", "FaxActivityLogCap", "faxactlgcap:FaxActivityLogCap"),
        E("faxactlgdyn", "FaxActivityLogDyn", "faxactlgdyn:FaxActivityLogDyn"),
        E("fucap", "FaxUploadCap", "fucap:FaxUploadCap"),
        E("fu", "FaxUploadDyn", "fu:FaxUploadDyn"),
        E("fu", "FaxUploadJob", "fu:FaxUploadJob"),
        E("ns1", "AddressBooks", "ns1:AddressBooks"),
        E("ns1", "AddressBookEntries", "ns1:AddressBookEntries"),
        E("ns1", "AddressBookGroup", "ns1:AddressBookGroup"),
        E("ns1", "AddressBookContact", "ns1:AddressBookContact"),
        E("ns2", "AddressBooksCap", "ns2:AddressBooksCap"),
        E("ns2", "AddressBookContactCap", "ns2:AddressBookContactCap"),
        E("ns2", "AddressBookEntriesCap", "ns2:AddressBookEntriesCap"),
        E("ns2", "AddressBookGroupCap", "ns2:AddressBookGroupCap"),
    ]),
    # dd
    S("dd", "String", "xs:string"),
    S("dd", "Name", "xs:string"),
    S("dd", "PhoneNumber", "xs:string"),
    S("dd", "UserName", "xs:string"),
    S("dd", "Password", "xs:string"),
    S("dd", "EmailAddress", "xs:string"),
    S("dd", "UNCPath", "xs:string"),
    S("dd", "ServerName", "xs:string"),
    S("dd", "FileName", "xs:string", facets=[("maxLength", "255", 255)]),
    S("dd", "PIN", "xs:string", facets=[("pattern", "[0-9]*", 0)]),
    S("dd", "UUID", "xs:string", facets=[(
        "pattern", "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}", 0)]),
    S("dd", "DomainName", "xs:NMTOKEN"),
    S("dd", "Boolean", "xs:boolean"),
    S("dd", "Int", "xs:int"),
    S("dd", "IDNumber", "xs:int"),
    S("dd", "NonNegativeInteger", "xs:nonNegativeInteger"),
    S("dd", "PositiveInteger", "xs:positiveInteger"),
    S("dd", "Port", "xs:unsignedShort"),
    S("dd", "TimeStamp", "xs:dateTime"),
    S("dd", "URI", "xs:anyURI"),
    S("dd", "EnableDisable", "xs:NMTOKEN", enum=["enabled", "disabled"]),
    S("dd", "EnableDisableRemove", "xs:NMTOKEN", enum=["enabled", "disabled", "removed"]),
    S("dd", "InputBin", "xs:NMTOKEN", enum=INPUT_BIN),
    S("dd", "ImageFileEnums", "xs:string", enum=[
        "bmp", "fna", "gif", "corvos", "jpeg", "mtiff", "oxpmetadata", "oxpmetadatav2", "pdf", "pdfa", "png", "swf",
        "tiff", "xmlmetadata", "xps"]),
    # dd3
    S("dd3", "Hostname", "xs:anySimpleType"),
    S("dd3", "DomainName", "xs:anySimpleType"),
    # fax
    S("fax", "SystemAutoPrintConfirmation", "xs:NMTOKEN", enum=["always", "never", "allReceiveJobs", "allSendJobs"]),
    S("fax", "ReceiveAnswerMode", "xs:NMTOKEN", enum=["automatic", "faxTel", "manual", "telephoneAnsweringMachine"]),
    S("fax", "ReceiveDistinctiveRing", "xs:NMTOKEN", enum=["allRings", "double", "doubleAndTriple", "single",
                                                           "triple"]),
    S("fax", "ReceiveForward", "xs:string", enum=["forward", "none", "printAndForward"]),
    S("fax", "BlockedFaxMatch", "xs:string", enum=["matchCSID", "matchCID", "matchAny"]),
    S("fax", "SessionType", "xs:NMTOKEN", enum=[
        "send", "receive", "pollSend", "pollReceive", "receiveOrPollSend", "pollReceiveMonitorDial", "monitorDial",
        "redial", "delayedSend", "unknown"]),
    S("fax", "ResultCode", "xs:NMTOKEN", enum=[
        "archiveError", "blacklist", "busy", "colorUnsupported", "commError", "discarded", "documentJam", "doorOpen",
        "error", "noAnswer", "noDialTone", "noDocument", "noFaxDetected", "ok", "outOfMemory", "overcurrentOCP",
        "overcurrentFOH", "pcDisconnected", "pending", "phoneLineUnavailable", "powerFail", "remoteNotColor", "stop",
        "storageFull"]),
    S("fax", "ArchiveStatus", "xs:string", enum=["saved", "notSaved", "notApplicable"]),
    S("fax", "FaxCompressionMethods", "xs:NMTOKEN", enum=["jbig", "mh", "mmr", "mr", "none", "zip"]),
    # vedra
    S("vedra", "access", "xs:string", enum=["readOnly", "readWrite", "writeOnly"]),
    C("vedra", "UIAttributeString", members=[
        A("typeof", "dd:String", lo=1), A("minLength", "dd:Int"), A("length", "dd:Int", lo=1),
        A("elementXPath", "dd:String", lo=1), A("access", "vedra:access")]),
    C("vedra", "UIAttributeRange", members=[
        A("typeof", "dd:String", lo=1), A("elementXPath", "dd:String", lo=1), A("min", "dd:String", lo=1),
        A("max", "dd:String", lo=1), A("step", "dd:String", lo=1), A("access", "vedra:access")]),
    # ns1
    S("ns1", "AddressBookType", "xs:string", enum=["local", "custom"]),
    S("ns1", "AddressBookFolderType", "xs:string", enum=["none", "Microsoft", "FTP"]),
    S("ns1", "AddressBookGroupType", "xs:string", enum=["none", "email", "networkFolder", "mixed"]),
    C("ns1", "AddressBooks", members=[E("ns1", "AddressBook", "ns1:AddressBook", 0, U)]),
    C("ns1", "AddressBook", members=[
        E("ns1", "UUID", "dd:UUID"), E("ns1", "AddressBookName", "dd:Name", 1, 1), E("ns1", "PIN", "dd:PIN"),
        E("ns1", "AddressBookType", "ns1:AddressBookType")]),
    C("ns1", "AddressBookContact", members=[
        E("ns1", "UUID", "dd:UUID"), E("ns1", "AddressBookID", "dd:UUID"), E("ns1", "Name", "dd:Name", 1, 1),
        E("ns1", "EmailAddress", "dd:EmailAddress"), E("ns1", "FaxNumber", "dd:PhoneNumber"),
        E("ns1", "LastName", "dd:Name"), E("ns1", "FirstName", "dd:Name"), E("ns1", "PhoneNumber", "dd:PhoneNumber"),
        E("ns1", "Organization", "xs:string"), E("ns1", "OrganizationUnit", "xs:string"),
        E("ns1", "City", "xs:string"), E("ns1", "Country", "xs:string"),
        E("ns1", "AddressBookFolderType", "ns1:AddressBookFolderType"),
        E("ns1", "UseAuthenticationSettings", "dd:Boolean"), E("ns1", "UserName", "dd:UserName"),
        E("ns1", "Password", "dd:Password"), E("ns1", "DomainName", "dd3:DomainName"),
        E("ns1", "UNCPath", "dd:UNCPath"), E("ns1", "ServerName", "dd:ServerName"), E("ns1", "Port", "dd:Port"),
        E("ns1", "Notes", "xs:string")]),
    C("ns1", "AddressBookEntries", members=[E("ns1", "AddressBookEntry", "ns1:AddressBookEntry", 0, U)]),
    C("ns1", "AddressBookEntry", members=[
        E("ns1", "UUID", "dd:UUID"), E("ns1", "Name", "dd:Name", 1, 1),
        E("ns1", "AddressBookGroupType", "ns1:AddressBookGroupType", 1, 1),
        E("ns1", "AddressBookContact", "ns1:AddressBookContact", 0, U)]),
    C("ns1", "AddressBookGroup", members=[
        E("ns1", "AddressBookID", "dd:UUID"), E("ns1", "Name", "dd:Name", 1, 1), E("ns1", "Notes", "xs:string"),
        E("ns1", "TotalEntries", "dd:Int"), E("ns1", "AddressBookContact", "ns1:AddressBookContact", 0, U),
        E("ns1", "AddMembers", "ns1:AddMembers"), E("ns1", "RemoveMembers", "ns1:RemoveMembers")]),
    C("ns1", "AddMembers", members=[E("ns1", "ContactUUID", "dd:UUID", 0, U)]),
    C("ns1", "RemoveMembers", members=[E("ns1", "ContactUUID", "dd:UUID", 0, U)]),
    # ns2
    C("ns2", "AddressBooksCap", members=[
        E("ns2", "SupportCustomAddressBook", "xs:boolean"),
        E("ns2", "AddressBookNumberOfEntries", UI_RANGE, 1, 1), E("ns2", "AddressBook", "ns2:AddressBook")]),
    C("ns2", "AddressBook", members=[
        E("ns2", "UUID", UI_STRING), E("ns2", "AddressBookName", UI_STRING, 1, 1), E("ns2", "PIN", UI_STRING),
        E("ns2", "AddressBookType", UI_STRING)]),
    C("ns2", "AddressBookContactCap", members=[
        E("ns2", n, UI_RANGE if n == "Port" else UI_STRING, 1 if n == "Name" else 0, 1) for n in [
            "AddressBookID", "Name", "EmailAddress", "FaxNumber", "LastName", "FirstName", "PhoneNumber",
            "Organization", "OrganizationUnit", "City", "Country", "AddressBookFolderType", "UserName", "Password",
            "DomainName", "UNCPath", "ServerName", "Port", "Notes"]]),
    C("ns2", "AddressBookEntriesCap", members=[
        E("ns2", "SupportEmail", "xs:boolean"), E("ns2", "SupportFax", "xs:boolean"),
        E("ns2", "SupportFolder", "xs:boolean"), E("ns2", "SupportFTP", "xs:boolean"),
        E("ns2", "TotalEntries", UI_RANGE, 1, 1)]),
    C("ns2", "AddressBookGroupCap", members=[
        E("ns2", "AddressBookID", UI_STRING), E("ns2", "Name", UI_STRING, 1, 1),
        E("ns2", "AddressBookGroupType", UI_STRING, 1, 1), E("ns2", "Notes", UI_STRING)]),
    # cccap
    C("cccap", "ConsumableConfigCap", members=[
        E("cccap", "ProductConsumableInfoCap", "cccap:ProductConsumableInfoCap", 1, 1)]),
    C("cccap", "ProductConsumableInfoCap", members=[
        E("cccap", "AtVeryLowSettingsSupport", "cccap:AtVeryLowSettingsSupport")]),
    C("cccap", "AtVeryLowSettingsSupport"),
    # faxactlgcap
    C("faxactlgcap", "FaxActivityLogCap", members=[
        E("faxactlgcap", "FaxEntryID", UI_RANGE, 1, 1), E("faxactlgcap", "PhoneNumber", UI_STRING),
        E("faxactlgcap", "NumPages", UI_RANGE, 1, 1), E("faxactlgcap", "CallerID", UI_STRING),
        E("faxactlgcap", "CallStationID", UI_STRING), E("faxactlgcap", "ClearableUrl", "dd:String")]),
    # faxactlgdyn
    C("faxactlgdyn", "FaxActivityLogDyn", members=[
        E("faxactlgdyn", "FaxLogEntry", "faxactlgdyn:FaxLogEntry", 0, 40)]),
    C("faxactlgdyn", "FaxLogEntry", members=[
        E("fax", "FaxEntryID", "dd:PositiveInteger", 1, 1), E("fax", "SessionType", "fax:SessionType", 1, 1),
        E("dd", "PhoneNumber", "dd:PhoneNumber"), E("fax", "NumPages", "dd:NonNegativeInteger", 1, 1),
        E("fax", "ResultCode", "fax:ResultCode", 1, 1), E("fax", "StartTime", "dd:TimeStamp"),
        E("fax", "ColorInJob", "dd:Boolean"), E("fax", "CallerID", "dd:String"),
        E("fax", "CallStationID", "dd:String"), E("fax", "ArchiveStatus", "fax:ArchiveStatus"),
        E("faxactlgdyn", "RedialPending", "xs:boolean"), E("faxactlgdyn", "DownloadID", "xs:int")]),
    # faxblklistcap
    C("faxblklistcap", "FaxBlockListCap", members=[
        E("faxblklistcap", "BlockedFaxNumberSupport", UI_STRING, 1, 1),
        E("faxblklistcap", "FaxBlockListMaxSize", UI_RANGE, 1, 1)]),
    # faxblklistdyn
    C("faxblklistdyn", "FaxBlockListDyn", members=[
        E("faxblklistdyn", "BlockedFaxNumbers", "faxblklistdyn:BlockedFaxNumbers", 0, U)]),
    C("faxblklistdyn", "BlockedFaxNumbers", members=[
        E("dd", "BlockedFaxNumber", "dd:PhoneNumber", 1, 1), E("fax", "BlockedFaxMatch", "fax:BlockedFaxMatch", 1, 1),
        E("dd", "IDNumber", "dd:IDNumber")]),
    # faxcfgcap
    C("faxcfgcap", "FaxConfigCap", members=[
        E("faxcfgcap", "SystemSettingsCap", "faxcfgcap:SystemSettingsCap", 1, 1),
        E("faxcfgcap", "SendSettingsCap", "faxcfgcap:SendSettingsCap", 1, 1),
        E("faxcfgcap", "ReceiveSettingsCap", "faxcfgcap:ReceiveSettingsCap", 1, 1)]),
    C("faxcfgcap", "SystemSettingsCap", members=[
        E("faxcfgcap", "SystemCompanyNameSupport", UI_STRING), E("faxcfgcap", "SystemPhoneNumberSupport", UI_STRING),
        E("faxcfgcap", "SystemSetupCompleteSupport", "faxcfgcap:SystemSetupCompleteSupport"),
        E("faxcfgcap", "AdditionalPhoneLineSupport", "faxcfgcap:AdditionalPhoneLineSupport")]),
    C("faxcfgcap", "SendSettingsCap", members=[E("faxcfgcap", "SendNumberPrefixSupport", UI_STRING)]),
    C("faxcfgcap", "ReceiveSettingsCap", members=[
        E("faxcfgcap", "ReceiveRingsToAnswerSupport", UI_RANGE),
        E("faxcfgcap", "ReceiveDistinctiveRingSupport", "faxcfgcap:ReceiveDistinctiveRingSupport"),
        E("faxcfgcap", "DetectDialToneSupport", "faxcfgcap:DetectDialToneSupport"),
        E("faxcfgcap", "ReceiveBlockJunkFaxesSupport", "faxcfgcap:ReceiveBlockJunkFaxesSupport"),
        E("faxcfgcap", "DefaultTraySupport", "faxcfgcap:DefaultTraySupport")]),
    C("faxcfgcap", "DefaultTraySupport", members=[E("dd", "InputBin", "dd:InputBin", 1, U)]),
] + empty("faxcfgcap", "SystemSetupCompleteSupport", "AdditionalPhoneLineSupport", "ReceiveDistinctiveRingSupport",
          "DetectDialToneSupport", "ReceiveBlockJunkFaxesSupport") + [
    # faxcfgdyn
    C("faxcfgdyn", "FaxConfigDyn", members=[
        E("faxcfgdyn", "SystemSettings", "faxcfgdyn:SystemSettings"),
        E("faxcfgdyn", "SendSettings", "faxcfgdyn:SendSettings"),
        E("faxcfgdyn", "ReceiveSettings", "faxcfgdyn:ReceiveSettings")]),
    C("faxcfgdyn", "SystemSettings", members=[
        E("dd", "CompanyName", "dd:Name"), E("dd", "PhoneNumber", "dd:PhoneNumber"),
        E("fax", "SystemAutoPrintConfirmation", "fax:SystemAutoPrintConfirmation"),
        E("fax", "SystemSetupComplete", "dd:Boolean"), E("dd", "AdditionalPhoneLine", "dd:EnableDisable"),
        E("faxcfgdyn", "eFCLState", "dd:EnableDisableRemove")]),
    C("faxcfgdyn", "SendSettings", members=[
        E("dd", "FaxNumberPrefix", "dd:String"), E("fax", "SendNumberPrefixUsed", "dd:EnableDisable")]),
    C("faxcfgdyn", "ReceiveSettings", members=[
        E("fax", "ReceiveAnswerMode", "fax:ReceiveAnswerMode"), E("dd", "FaxRingsToAnswer", "dd:NonNegativeInteger"),
        E("fax", "ReceiveDistinctiveRing", "fax:ReceiveDistinctiveRing"),
        E("dd", "FaxForwardingNumber", "dd:PhoneNumber"), E("fax", "ReceiveBlockJunkFaxes", "dd:EnableDisable"),
        E("dd", "DetectDialTone", "dd:EnableDisable"), E("fax", "ReceiveForward", "fax:ReceiveForward"),
        E("faxcfgdyn", "ForwardScheduleSettings", "faxcfgdyn:ForwardScheduleSettings"),
        E("fax", "DefaultTray", "dd:InputBin")]),
    C("faxcfgdyn", "ForwardScheduleSettings", members=[
        E("faxcfgdyn", "ForwardStartTime", "faxcfgdyn:ForwardStartTime"),
        E("faxcfgdyn", "ForwardStopTime", "faxcfgdyn:ForwardStopTime")]),
    C("faxcfgdyn", "ForwardStartTime", members=[E("dd", "TimeStamp", "dd:TimeStamp")]),
    C("faxcfgdyn", "ForwardStopTime", members=[E("dd", "TimeStamp", "dd:TimeStamp")]),
    # fpbcap
    C("fpbcap", "FaxPhoneBookCap", members=[
        E("fpbcap", "FaxPhoneBookEntryCap", "fpbcap:FaxPhoneBookEntryCap")]),
    C("fpbcap", "FaxPhoneBookEntryCap", members=[
        E("fpbcap", "FaxPhoneBookNumberOfEntries", UI_RANGE), E("fpbcap", "NameSupport", UI_STRING),
        E("fpbcap", "PhoneNumberSupport", UI_STRING),
        E("fpbcap", "FaxPhoneBookGroupEntryCap", "fpbcap:FaxPhoneBookGroupEntryCap")]),
    C("fpbcap", "FaxPhoneBookGroupEntryCap", members=[
        E("fpbcap", "FaxPhoneBookGroupNumberOfEntries", UI_RANGE)]),
    # fpbdyn
    C("fpbdyn", "FaxPhoneBookDyn", members=[E("fpbdyn", "FaxPhoneBook", "fpbdyn:FaxPhoneBook", 1, 1)]),
    C("fpbdyn", "FaxPhoneBook", members=[E("fpbdyn", "FaxPhoneBookEntry", "fpbdyn:FaxPhoneBookEntry", 0, U)]),
    C("fpbdyn", "FaxPhoneBookEntry", members=[
        E("dd", "IDNumber", "dd:IDNumber", 1, 1), E("dd", "Name", "dd:Name", 1, 1),
        E("dd", "PhoneNumber", "dd:PhoneNumber"),
        E("fpbdyn", "FaxPhoneBookGroupEntry", "fpbdyn:FaxPhoneBookGroupEntry")]),
    C("fpbdyn", "FaxPhoneBookGroupEntry", members=[E("dd", "IDNumber", "dd:IDNumber", 0, U)]),
    # faxtestcap
    C("faxtestcap", "FaxTestCap", members=[
        E("faxtestcap", "FaxTestStatusSupport", "faxtestcap:FaxTestStatusSupport")]),
    C("faxtestcap", "FaxTestStatusSupport", members=[
        E("faxtestcap", "Fax%sTestStatusSupport" % n, "faxtestcap:Fax%sTestStatusSupport" % n)
        for n in ["Self", "Port", "Jack", "Wire", "Line", "DialTone", "LineNoise"]]),
] + empty("faxtestcap", *["Fax%sTestStatusSupport" % n
                          for n in ["Self", "Port", "Jack", "Wire", "Line", "DialTone", "LineNoise"]]) + [
    # faxtestdyn
    C("faxtestdyn", "FaxTestDyn"),
    S("faxtestdyn", "FaxTestOverallResult", "xs:NMTOKEN", enum=["passed", "failed"]),
    S("faxtestdyn", "FaxTestResult", "xs:NMTOKEN", enum=TEST_RESULT),
    C("faxtestdyn", "FaxTestStatus", members=[
        E("faxtestdyn", "FaxOverallTestStatus", "faxtestdyn:FaxTestOverallResult")] + [
        E("faxtestdyn", "Fax%sTestStatus" % n, "faxtestdyn:FaxTestResult")
        for n in ["Self", "Port", "Jack", "Wire", "Line", "DialTone", "LineNoise"]]),
    # fucap
    C("fucap", "FaxUploadCap", members=[E("fucap", "FaxUploadConfigSupport", "fucap:FaxUploadConfigSupport")]),
    C("fucap", "FaxUploadConfigSupport", members=[
        E("fucap", "Hostname", UI_STRING), E("fucap", "FaxBackupPrintSupport", "fucap:FaxBackupPrintSupport")]),
    C("fucap", "FaxBackupPrintSupport"),
    # fu
    C("fu", "FaxUploadDyn", members=[E("fu", "FaxUploadConfig", "fu:FaxUploadConfig")]),
    C("fu", "FaxUploadConfig", members=[
        E("fax", "FeatureFaxUpload", "dd:EnableDisable", 1, 1), E("dd3", "Hostname", "dd3:Hostname"),
        E("fax", "BackupPrint", "dd:EnableDisable")]),
    C("fu", "FaxUploadJob", members=[
        E("fax", "FaxEntryID", "dd:PositiveInteger"), E("fu", "Pages", "fu:Pages")]),
    C("fu", "Pages", members=[E("fu", "Page", "fu:Page", 1, U)]),
    C("fu", "Page", members=[
        E("dd", "ResourceURI", "dd:URI", 1, 1), E("fax", "FaxCompressionMethod", "fax:FaxCompressionMethods"),
        E("dd", "ImageFileEnums", "dd:ImageFileEnums")]),
    # pf
    S("pf", "TTI_Control", "xs:NMTOKEN", enum=["TTI_Off", "TTI_OutsidePage", "TTI_InsidePage"]),
    S("pf", "ImageType", "xs:NMTOKEN", enum=["BW", "Color"]),
    S("pf", "Compression", "xs:NMTOKEN", enum=["mmr", "zip", "mh", "jpeg"]),
    S("pf", "DriverType", "xs:string", enum=["inOS", "Postline", "universalPrintDriver", "discrete", "other"]),
    S("pf", "FaxTxMachineStatus", "xs:string", enum=[
        "Idle", "Dialing", "Connecting", "Transmitting", "TX_Done", "Aborting", "NoDocument", "DocumentJam",
        "DoorOpen"]),
    S("pf", "FaxTxErrorStatus", "xs:string", enum=[
        "Undefined", "OK", "CommunicationError", "Stop", "Busy", "NoAnswer", "NoDialTone", "RemoteNotColor",
        "PhoneUnavailable", "OutOfMemory", "DocStorageFull", "FaxLogFull", "PcDisconnect"]),
    S("pf", "PageState", "xs:string", enum=["Error", "Sent", "Transmitting", "Buffered", "Buffering", "Allocated"]),
    C("pf", "DovecastDyn", members=[
        E("pf", "DovecastConfig", "pf:DovecastConfig"), E("pf", "PageConfig", "pf:PageConfig"),
        E("pf", "SourceInfo", "pf:SourceInfo")]),
    C("pf", "DovecastConfig", members=[
        E("pf", "FaxTxPhoneNumber", "dd:PhoneNumber"), E("pf", "NumPages", "xs:positiveInteger"),
        E("pf", "TTI_Control", "pf:TTI_Control")]),
    C("pf", "PageConfig", members=[
        E("pf", "PageNum", "xs:positiveInteger"), E("pf", "Width", "xs:nonNegativeInteger"),
        E("pf", "Height", "xs:nonNegativeInteger"), E("pf", "ImageType", "pf:ImageType"),
        E("pf", "Compression", "pf:Compression"), E("pf", "HorizontalDPI", "xs:positiveInteger"),
        E("pf", "VerticalDPI", "xs:positiveInteger")]),
    C("pf", "SourceInfo", members=[
        E("pf", "UserName", "dd:UserName"), E("pf", "UserDomain", "dd:DomainName"),
        E("pf", "MachineName", "dd:Name"), E("pf", "Application", "dd:String"), E("pf", "FileName", "dd:FileName"),
        E("pf", "DriverType", "pf:DriverType")]),
    C("pf", "DovecastStatus", members=[
        E("pf", "FaxStationName", "xs:string"), E("pf", "FaxLocalPhoneNum", "dd:PhoneNumber"),
        E("pf", "FaxLogSequenceNumber", "xs:nonNegativeInteger"),
        E("pf", "FaxTxMachineStatus", "pf:FaxTxMachineStatus", 1, 1),
        E("pf", "FaxTxErrorStatus", "pf:FaxTxErrorStatus"), E("pf", "PageStatus", "pf:PageStatus"),
        E("dd", "ResourceURI", "dd:URI")]),
    C("pf", "PageStatus", members=[
        E("pf", "PageNumber", "xs:positiveInteger"), E("pf", "State", "pf:PageState")]),
    # cid
    S("cid", "TimeStamp", "xs:string", facets=[("pattern", "[0-9]{2}\\-[0-9]{2} [0-9]{2}:[0-9]{2}", 0)]),
    S("cid", "AbsenceReason", "xs:string", enum=["private", "unavailable"]),
    S("cid", "BlockedStatus", "xs:string", enum=["blocked", "notBlocked"]),
    C("cid", "CallerIdList", members=[E("cid", "Entry", "cid:Entry", 0, U)]),
    C("cid", "Entry", members=[
        E("cid", "EntryName", "xs:string"), E("cid", "EntryNumber", "xs:string"),
        E("cid", "EntryTimeStamp", "cid:TimeStamp"), E("cid", "EntryNameAbsence", "cid:AbsenceReason"),
        E("cid", "EntryNumberAbsence", "cid:AbsenceReason"), E("cid", "EntryBlockedStatus", "cid:BlockedStatus")]),
] + [Type("xs", n, simple=True) for n, _, _, _ in mb.BUILTINS]

RENAMES = [
    ('#include "datamodel/vedraxml/VedraXmlTypes.h"', '#include "faxmapping/faxxml/FaxXmlTypes.h"'),
    ('#include "datamodel/vedraxml/TypeBase.h"', '#include "faxmapping/faxxml/FaxTypeBase.h"'),
    ("GetTextValue(kValueMember)", "ValueText(kValueMember)"),
    ("namespace ZuVedraXml", "namespace ZuFaxXml"),
    ("::ZuVedraXml::", "::ZuFaxXml::"),
    ("CZuVedraXml", "CZuFaxXml"),
    ("MakeBinding.py", "MakeFaxBinding.py"),
]
OUTPUTS = {"VedraXmlTables.cpp": "FaxXmlTables.cpp", "VedraXmlTypes.h": "FaxXmlTypes.h"}


class _Out:
    def __init__(self, name):
        self.name = OUTPUTS[name]

    def write(self, text):
        for old, new in RENAMES:
            text = text.replace(old, new)
        with open(os.path.join(HERE, self.name), "w") as f:
            f.write(text)


def main():
    mb.NAMESPACES = NAMESPACES
    mb.TYPES = TYPES
    mb.NS_INDEX = {p: i for i, (p, _) in enumerate(NAMESPACES)}
    mb.open = lambda name, mode="r": _Out(name)
    mb.main()


if __name__ == "__main__":
    main()
