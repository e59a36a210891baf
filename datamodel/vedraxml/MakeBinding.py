#!/usr/bin/env python3
"""Writes the binding of the common Vedra schemas: VedraXmlTables.cpp (the binder tables) and VedraXmlTypes.h (the
element classes with their member accessors). Run from this folder: python3 MakeBinding.py

The schema model below holds the types the system reads and writes, with their members in schema order and the
facets of their simple types. Types are laid out by namespace, in the order of NAMESPACES, the document type first
and the XML Schema built-in types last; each type's members and facets are contiguous."""
import sys

# (prefix, path below the namespace base); None: the XML Schema namespace.
NAMESPACES = [
    ("", ""),
    ("count", "/schemas/imaging/con/counter/2006/01/13"),
    ("dd", "/schemas/imaging/con/dictionaries/1.0/"),
    ("dd2", "/schemas/imaging/con/dictionaries/2008/10/10"),
    ("dd3", "/schemas/imaging/con/dictionaries/2009/04/06"),
    ("job", "/schemas/imaging/con/job/2006/01/13"),
    ("vedra", "/schemas/imaging/con/vedra/2007/09/21"),
    ("ad", "/schemas/imaging/con/vedra/alertdetails/2007/10/31"),
    ("ev", "/schemas/imaging/con/vedra/events/2007/09/16"),
    ("ipcap", "/schemas/imaging/con/vedra/internalprintcap/2008/03/21"),
    ("ipdyn", "/schemas/imaging/con/vedra/internalprintdyn/2008/03/21"),
    ("jobs", "/schemas/imaging/con/vedra/jobs/2009/04/30"),
    ("locid", "/schemas/imaging/con/vedra/localizationids/2007/10/31"),
    ("man", "/schemas/imaging/con/vedra/manifest/2009/03/24"),
    ("prdcfgcap", "/schemas/imaging/con/vedra/productconfigcap/2007/11/05"),
    ("prdcfgcap2", "/schemas/imaging/con/vedra/productconfigcap/2009/03/16"),
    ("prdcfgdyn", "/schemas/imaging/con/vedra/productconfigdyn/2007/11/05"),
    ("prdcfgdyn2", "/schemas/imaging/con/vedra/productconfigdyn/2009/03/16"),
    ("plcap", "/schemas/imaging/con/vedra/productlogscap/2008/01/16"),
    ("pldyn", "/schemas/imaging/con/vedra/productlogsdyn/2008/01/16"),
    ("prdservicecap", "/schemas/imaging/con/vedra/productservicecap/2009/01/10"),
    ("prdservicedyn", "/schemas/imaging/con/vedra/productservicedyn/2009/01/10"),
    ("pscap", "/schemas/imaging/con/vedra/productstatuscap/2007/10/31"),
    ("pscat", "/schemas/imaging/con/vedra/productstatuscategories/2007/10/31"),
    ("psdyn", "/schemas/imaging/con/vedra/productstatusdyn/2007/10/31"),
    ("pucap", "/schemas/imaging/con/vedra/productusagecap/2007/12/11"),
    ("pudyn", "/schemas/imaging/con/vedra/productusagedyn/2007/12/11"),
    ("map", "/schemas/imaging/con/vedra/resourcemap/2009/01/27"),
    ("pwg", "/schemas/imaging/con/pwg/sm/1.0/"),
    ("xs", None),
]
XS_URI = "http://www.w3.org/2001/XMLSchema"
XML_URI = "http://www.w3.org/XML/1998/namespace"

ENUMS = {
    "StatusCategory": [
        "adfKitLow", "adfKitVeryLowWarning", "adfKitVeryLowPrompt", "adfKitVeryLowHighStatus",
        "antiTheftEnabledSupplyDetected", "autoOffShutdown", "badDuplexerConnection", "batteryFaulty",
        "batteryOutsideOptimalTempRange", "BBCMediaDetected", "BBCMediaDuplexNotSupported",
        "cableConnectionFailure", "calibrating", "calibrationInterrupted", "calibrationRequired", "cancelJob",
        "carriageJam", "carriageSubsystemNearEndOfLife", "cartridgeAltered", "cartridgeAlteredNotEnabled",
        "cartridgeCounterfeit", "cartridgeCounterfeitQuestion", "cartridgeEmpty", "cartridgeExpired",
        "cartridgeFailure", "cartridgeFailureAfterPriming", "cartridgeInWrongOrder", "cartridgeLow",
        "cartridgeMissing", "cartridgeMissingOrJam", "cartridgeNearlyAltered", "cartridgeNearlyExpired",
        "cartridgeRefilled", "cartridgeVeryLow", "closeDoorOrCover", "closePrintheadLatchDoor", "connectingToWeb",
        "consumableSubscriptionOptionNotSet", "coolDownMode", "copying", "copyJobError", "corruptFileInMemoryCard",
        "cutterNearEndOfLife", "defectiveMemory", "diaperFull", "displayMotorStalled", "deviceInteraction",
        "downloadingFromWeb", "dustMaintenanceNeeded", "failedPrintHead", "faxBlocking", "faxBusy", "faxConnecting",
        "faxDialing", "faxErrorMemoryOut", "faxErrorStorageFull", "faxHWFailure", "faxNoAnswer", "faxNoDialTone",
        "faxProcessing", "faxReceiveError", "faxReceiving", "faxRedialError", "faxRedialPending", "faxSendError",
        "faxSending", "faxT30CommError", "firmwareUpdateAvailable", "genericProductPrompt", "genuineCorvo",
        "genuineCorvoSuppliesForAnotherPrinter", "hardError", "improperOrientationInTray", "improperShutdown",
        "incompatibleConsumable", "incompatiblePrintHead", "incorrectCartridge", "incorrectPrintHead",
        "initializing", "inkSystemFailed", "inkSystemInitializing", "inkTooLowToPrime", "inLimpAlongMode",
        "inPowerSave", "inputTrayFailedToEngage", "inputTrayFailedToDisengage", "inputTrayFailedToOpen",
        "inputTrayOverLoaded", "inputTraySelectionRequired", "inQuietMode", "inReserveMode", "inSafeMode",
        "inSafeStopMode", "insertNonSETUPCartridge", "insertOrCloseTray", "insertOrCloseTray2",
        "insertSETUPCartridge", "installFuser", "insufficientMemory", "jamInPrinter", "lightPipeBlocked",
        "LOIDSensorBlocked", "LOIDSensorFailure", "maintenanceInProgress", "maintenanceKitLow",
        "maintenanceKitVeryLowContinue", "maintenanceKitVeryLowPrompt", "maintenanceKitVeryLowStop", "manualDuplex",
        "manuallyFeed", "massStorageFilesFound", "mediaDryTimeWait", "mediaPrompt", "mediaSourceMismatch",
        "mediaTooLongToAutoDuplex", "mediaTooShortToAutoDuplex", "mediaTooShortToPrint", "mediaUpsideDown",
        "memoryCardError", "memoryCardInserted", "memoryCardMissing", "memoryCardPhotosFound",
        "memoryCardPhotosNotFound", "memoryCardReading", "memoryCardRemoved", "memoryCardWriteProtected",
        "missingDuplexer", "missingMemory", "missingPrintHead", "misprint", "revuzuActive", "multipleMemoryCard",
        "newPHADetected", "nonCorvoSupplyDetected", "orderCartridge", "outputBinClosed", "outputBinFull",
        "outputBinFullError", "outputBinFullWarning", "outputBinOpened", "outputSensorTriggered",
        "personalityJobError", "PHAStartupBlocked", "PHAStartupFailed", "pickMotorStalled", "pictBridgeError",
        "proofSheetError", "primeMotorFailure", "primingWithUsedCartridge", "printBarStall", "printerError",
        "printerMispick", "printFailure", "processing", "processingInQuietMode", "pumpMotorStalled",
        "quietModeIgnored", "ready", "realTimeClockFailure", "rearShippingMaterialInPlace", "removeMedia",
        "replaceCartridgeOut", "replacePickRoller", "reseatDuplexer", "rotatePaperInTray", "rotatingCarousel",
        "scannerAdfDoorOpen", "scannerAdfEmpty", "scannerAdfJam", "scannerAdfLoaded", "scannerAdfMispick",
        "scannerError", "scanProcessing", "scanToDestinationNotSet", "scanWaitingForPC", "sehoAtInsertion",
        "serviceStationStall", "SETUPsupplyUpgradeFailed", "shaidCalibrationCounterFailure",
        "shaidElectricalFailure", "shaidOOITooEarlyFailure", "sharedAddressError", "shuttingDown",
        "singleCartridgeMode", "sizeMismatchInTray", "sizeMismatchLargeMediaInTray", "sizeMismatchSmallMediaInTray",
        "staplerEmpty", "staplerVeryLowContinue", "staplerVeryLowPrompt", "staplerVeryLowStop",
        "startupRoutineFailed", "startupRoutineInProgress", "storedJobsMemoryFull", "storedJobsMemoryDeviceRemoved",
        "subscribedPagesLow", "subscribedPagesVeryLow", "subscribedPagesOut",
        "subscriptionConsumableNeedsEnrollment", "subscriptionConsumableTemporaryUsageAllowed",
        "subscriptionNeedToConnect", "subscriptionImportantMessageAvailable", "subscriptionSuccessful",
        "subscriptionCancellationSuccessful", "supplyForwardIncompatible", "supplyUpgradeFailed",
        "supplyUpgradeSuccess", "supportMessageAlert", "thermalProtectionMode", "tonerSealInPlace", "trayClosed",
        "trayAlmostEmpty", "trayEmpty", "trayEmptyOrOpen", "trayOpen", "trayRollerKitLow",
        "trayRollerKitVeryLowContinue", "trayRollerKitVeryLowPrompt", "trayRollerKitVeryLowStop",
        "trialConsumableCountExceeded", "unauthorizedSupply", "unexpectedSizeInTray", "unexpectedTypeInTray",
        "unknown", "unsupportedCartridge", "upgradableSupply", "upgradeFailed", "upgrading", "usedConsumable",
        "wasteMarkerCollectorAlmostFull", "wasteMarkerCollectorFull", "wasteMarkerCollectorFullPrompt",
        "wasteMarkerCollectorFullStop", "wasteMarkerCollectorPriorityAlmostFull", "wasteMarkerCollectorReplaced",
        "wasteMarkerCollectorTooFullToInitialize", "webWipeEmpty", "tonerReadyForRecharge",
        "tonerUnexpectedRecharge", "tonerInvalidRecharge", "tonerPartialRechargeCanFinish",
        "tonerPartialRechargeWaitOut", "tonerLevelSensorError", "tonerLevelError", "tonerRechargeMotorError",
        "badManufacturingBatchCartridge", "badManufacturingBatchCartridgeInUse", "waitingForSupplyAssessment",
    ],
    "ProductStatusAlertID": [
        "adfKitLow", "adfKitVeryLowWarning", "adfKitVeryLowPrompt", "adfKitVeryLowHighStatus",
        "antiTheftEnabledSupplyDetected", "autoOffShutdown", "badDuplexerConnection", "batteryFaulty",
        "batteryOutsideOptimalTempRange", "BBCMediaDetected", "BBCMediaDuplexNotSupported",
        "cableConnectionFailure", "calibrating", "calibrationInterrupted", "calibrationRequired", "carriageJam",
        "carriageSubsystemNearEndOfLife", "cartridgeAltered", "cartridgeAlteredNotEnabled", "cartridgeCounterfeit",
        "cartridgeCounterfeitQuestion", "cartridgeEmpty", "cartridgeExpired", "cartridgeFailure",
        "cartridgeFailureAfterPriming", "cartridgeInWrongOrder", "cartridgeLow", "cartridgeMissing",
        "cartridgeMissingOrJam", "cartridgeNearlyAltered", "cartridgeNearlyExpired", "cartridgeRefilled",
        "cartridgeVeryLow", "closeDoorOrCover", "connectingToWeb", "consumableSubscriptionOptionNotSet",
        "coolDownMode", "copyJobError", "corruptFileInMemoryCard", "cutterNearEndOfLife", "defectiveMemory",
        "deviceInteraction", "diaperFull", "displayMotorStalled", "downloadingFromWeb", "dustMaintenanceNeeded",
        "failedPrintHead", "faxErrorMemoryOut", "faxErrorStorageFull", "faxHWFailure", "faxNoDialTone",
        "faxProcessing", "faxRedialError", "faxSendError", "firmwareUpdateAvailable", "genuineCorvo",
        "genuineCorvoSuppliesForAnotherPrinter", "hardError", "improperOrientationInTray", "improperShutdown",
        "incompatibleConsumable", "incompatiblePrintHead", "incorrectCartridge", "incorrectPrintHead",
        "inkSystemFailed", "inkSystemInitializing", "inkTooLowToPrime", "inLimpAlongMode", "inPowerSave",
        "inputTrayFailedToEngage", "inputTrayFailedToDisengage", "inputTrayFailedToOpen", "inputTrayOverLoaded",
        "inputTraySelectionRequired", "inQuietMode", "inReserveMode", "inSafeMode", "inSafeStopMode",
        "insertNonSETUPCartridge", "insertOrCloseTray", "insertOrCloseTray2", "insertSETUPCartridge",
        "installFuser", "insufficientMemory", "jamInPrinter", "lightPipeBlocked", "LOIDSensorBlocked",
        "LOIDSensorFailure", "maintenanceInProgress", "maintenanceKitLow", "maintenanceKitVeryLowContinue",
        "maintenanceKitVeryLowPrompt", "maintenanceKitVeryLowStop", "manualDuplex", "manuallyFeed",
        "massStorageFilesFound", "mediaDryTimeWait", "mediaPrompt", "mediaSourceMismatch", "mediaUpsideDown",
        "mediaTooLongToAutoDuplex", "mediaTooShortToAutoDuplex", "mediaTooShortToPrint", "memoryCardError",
        "memoryCardInserted", "memoryCardMissing", "memoryCardPhotosFound", "memoryCardPhotosNotFound",
        "memoryCardReading", "memoryCardRemoved", "memoryCardWriteProtected", "missingDuplexer", "missingMemory",
        "missingPrintHead", "misprint", "revuzuActive", "multipleMemoryCard", "newPHADetected",
        "nonCorvoSupplyDetected", "orderCartridge", "outputBinClosed", "outputBinFull", "outputBinFullError",
        "outputBinFullWarning", "outputBinOpened", "outputSensorTriggered", "personalityJobError",
        "PHAStartupBlocked", "PHAStartupFailed", "pickMotorStalled", "pictBridgeError", "primeMotorFailure",
        "primingWithUsedCartridge", "printBarStall", "printerError", "printerMispick", "printFailure",
        "processingInQuietMode", "proofSheetError", "pumpMotorStalled", "quietModeIgnored", "realTimeClockFailure",
        "rearShippingMaterialInPlace", "removeMedia", "replaceCartridgeOut", "reseatDuplexer", "rotatePaperInTray",
        "replacePickRoller", "scannerAdfDoorOpen", "scannerAdfJam", "scannerAdfMispick",
        "scannerMaintenanceCleanRollersNeeded", "scannerMaintenanceReplaceRollersNeeded", "scannerError",
        "sehoAtInsertion", "serviceStationStall", "SETUPsupplyUpgradeFailed", "shaidCalibrationCounterFailure",
        "shaidElectricalFailure", "shaidOOITooEarlyFailure", "sharedAddressError", "singleCartridgeMode",
        "sizeMismatchInTray", "sizeMismatchLargeMediaInTray", "sizeMismatchSmallMediaInTray", "staplerEmpty",
        "staplerVeryLowContinue", "staplerVeryLowPrompt", "staplerVeryLowStop", "startupRoutineFailed",
        "startupRoutineInProgress", "storedJobsMemoryFull", "storedJobsMemoryDeviceRemoved", "subscribedPagesLow",
        "subscribedPagesVeryLow", "subscribedPagesOut", "subscriptionConsumableNeedsEnrollment",
        "subscriptionConsumableTemporaryUsageAllowed", "subscriptionNeedToConnect",
        "subscriptionImportantMessageAvailable", "subscriptionSuccessful", "subscriptionCancellationSuccessful",
        "supplyForwardIncompatible", "supplyUpgradeFailed", "supplyUpgradeSuccess", "supportMessageAlert",
        "thermalProtectionMode", "tonerSealInPlace", "trayClosed", "trayAlmostEmpty", "trayEmpty",
        "trayEmptyOrOpen", "trayOpen", "trayRollerKitLow", "trayRollerKitVeryLowContinue",
        "trayRollerKitVeryLowPrompt", "trayRollerKitVeryLowStop", "trialConsumableCountExceeded",
        "unauthorizedSupply", "unexpectedSizeInTray", "unexpectedTypeInTray", "unknown", "unsupportedCartridge",
        "upgradableSupply", "upgradeFailed", "usedConsumable", "wasteMarkerCollectorAlmostFull",
        "wasteMarkerCollectorFull", "wasteMarkerCollectorFullPrompt", "wasteMarkerCollectorFullStop",
        "wasteMarkerCollectorPriorityAlmostFull", "wasteMarkerCollectorReplaced",
        "wasteMarkerCollectorTooFullToInitialize", "webWipeEmpty", "tonerReadyForRecharge",
        "tonerUnexpectedRecharge", "tonerInvalidRecharge", "tonerPartialRechargeCanFinish",
        "tonerPartialRechargeWaitOut", "tonerLevelSensorError", "tonerLevelError", "tonerRechargeMotorError",
        "badManufacturingBatchCartridge", "badManufacturingBatchCartridgeInUse", "waitingForSupplyAssessment",
    ],
    "Severity": [
        "Error", "StrictWarning", "Warning", "Info",
    ],
    "MarkerColor": [
        "Black", "BlackCyanMagentaYellow", "BlackYellow", "Black+Yellow", "Blue", "BlueGray", "BluePrintCyan",
        "BluePrintMagenta", "BrightYellow", "Cyan", "CyanMagenta", "CyanMagentaYellow", "Cyan+Magenta+Yellow",
        "DarkBlue", "DarkGray", "DarkGreen", "DarkMagenta", "DarkRed", "FlourescentPink", "FlourescentYellow",
        "GlossyBlack", "Gray", "Green", "GreenGray", "LightCyan", "LightGray", "LightMagenta", "LightYellow",
        "Magenta", "Magenta+Cyan", "Magenta+Cyan+Yellow+Black", "MatteBlack", "MediumCyan", "MediumGray", "Orange",
        "Pink", "PhotoBlack", "PhotoBlackBlackCyanMagentaYellow", "PhotoBlackCyanMagenta",
        "PhotoBlack+Magenta+Cyan+Yellow+Black", "Purple", "PurpleGray", "Red", "RedGray", "ReflexBlue",
        "RhodamineRed", "Sapphire", "Sepia", "Silver", "Teal", "Transparent", "Violet", "White", "Yellow",
    ],
    "LocationTypeEnum": [
        "bottom", "center", "external", "front", "integrated", "left", "rear", "right", "side", "slot", "top",
    ],
    "AlertDetailsOutputBin": [
        "Auto", "Basket", "ExternalStacker", "MediaFolder", "Stacker", "Other", "OutputBin1", "OutputBin2",
    ],
    "AlertDetailsInputBin": [
        "ADF", "CdTray", "Flatbed", "ManualFeed", "MultiPurpose_Tray", "PhotoTray", "RearTray", "Roll1", "Roll2",
        "Roll3", "Roll4", "Roll5", "Roll6", "TopFeedTray", "Tray1", "Tray2", "Tray3", "Tray4", "Tray5", "Tray6",
    ],
    "AlertDetailsMediaType": [
        "auto", "plain", "CorvoTonerra90gsm", "CorvoColorLaser105gsm", "CorvoMatte120gsm", "CorvoMatte160gsm",
        "CorvoMatteCover200gsm", "CorvoGlossy120gsm", "CorvoGlossy130gsm", "CorvoGlossy160gsm",
        "CorvoTrifoldBrochureGlossy", "CorvoGlossPhoto220gsm", "CorvoVerdantLite", "light", "midweight", "heavy",
        "extraHeavy", "cardstock", "glossy", "heavyGlossy", "inkjet", "inkjetHagaki", "inkjetPrintableCD_DVD",
        "extraHeavyGloss", "cardstockGlossy", "specialty", "transparencyInkjet", "transparencyColorLaser",
        "lightGlossy", "labels", "matteBrochure", "stationery-letterhead", "envelope", "heavyEnvelope",
        "stationery-preprinted", "stationery-prepunched", "color", "bond", "recycled", "rough", "heavyRough",
        "toughPaper", "filmOpaque", "transparency", "vellum", "extraLight", "photoSatin", "polySatin",
        "premiumGloss", "premiumSatin", "universalGloss", "universalSatin", "intermediate", "vellum", "glossy",
        "CorvoPhoto", "CorvoPhotoPlus", "CorvoPremiumCover", "CorvoPremiumPlusPhoto", "blueprint",
        "genericNaturalTracingPaperEraseResistant",
    ],
    "AlertDetailsMediaSize": [
        "10x15", "any", "architecture-a", "architecture-b", "architecture-c", "architecture-d", "architecture-e",
        "custom_catalog_6x9in", "custom_photo_4x8in", "iso-c4", "jpn_chou2_111.1x146mm", "na_12x12_12x12in",
        "na_5x7_5x7in", "na_6x9_6x9in", "na_a2_4.375x5.75in", "na_letter_8.5x11in", "na_legal_8.5x14in",
        "na_edp_11x14in", "na_eur-edp_12x14in", "na_c_17x22in", "na_d_22x34in", "na_e_34x44in",
        "na_executive_7.25x10.5in", "na_foolscap_8.5x13in", "na_govt-legal_8x13in", "na_govt-letter_8x10in",
        "na_index-3x5_3x5in", "na_index-4x6_4x6in", "na_index-5x8_5x8in", "na_ledger_11x17in", "na_legal_216x340mm",
        "na_number-10_4.125x9.5in", "na_number-6_4.33x9.06in", "na_number-9_3.875x8.875in",
        "na_monarch_3.875x7.5in", "na_tabloid-extra_12x18in", "iso_a0_841x1189mm", "iso_a1_594x841mm",
        "iso_a2_420x594mm", "iso_a3_297x420mm", "iso_a4_210x297mm", "iso_a5_148x210mm", "iso_a6_105x148mm",
        "iso_b1_707x1000mm", "iso_b2_500x707mm", "iso_b3_353x500mm", "iso_b5_envelope_176x250mm",
        "iso_b6_125x176mm", "iso_c0_917x1297mm", "iso_c1_648x917mm", "iso_c2_458x648mm", "iso_c3_324x458mm",
        "iso_c4_229x324mm", "iso_ra3_305x430mm", "iso_ra4_215x305mm", "iso_sra3_320x450mm", "iso_sra4_225x320mm",
        "jis_b1_728x1030mm", "jis_b2_515x728mm", "jis_b3_364x515mm", "jis_b4_257x364mm", "jis_b5_182x257mm",
        "na_arch-e1_30x42in", "na_arch-e2_26x38in", "na_arch-e3_27x39in", "om_folio_210x330mm",
        "om_folio-sp_215x315mm", "om_large-photo_200x300mm", "om_photo_89x127mm", "om_small-photo_100x150mm",
        "oversize-a1", "oversize-a2", "prc_8k_270x390mm", "prc_16k_195x270mm", "prc_8k_260x368mm",
        "prc_16k_184x260mm", "prc_8k_273x394mm", "prc_16k_197x273mm", "roll_arch-e1_30x0in", "roll_arch-e2_26x0in",
        "roll_arch-e3_27x0in", "roll-architecture-b", "roll-architecture-c", "roll-architecture-d",
        "roll-architecture-e", "roll_c_17x0in", "roll_d_22x0in", "roll_e_34x0in", "roll_f_44x0in",
        "roll_jis_b1_728x0mm", "roll_jis_b2_515x0mm", "roll_jis_b3_364x0mm", "roll_ledger_11x0in",
        "roll_na_a0_33.1x0in", "roll_na_a1_23.4x0in", "roll_na_a2_16.5x0in", "roll_na_a3_11.7x0in",
        "roll_na_b1_27.8x0in", "roll_na_b2_19.7x0in", "roll_na_b3_13.9x0in", "roll_na_c0_36.1x0in",
        "roll_na_c1_25.5x0in", "roll_na_c2_18.0x0in", "roll_na_c3_12.8x0in", "roll_super-b_13x0in",
        "tabloid-plus_wide_11x17in", "jpn_hagaki_100x148mm", "jpn_oufuku_148x200mm", "jpn_oufuku-rot_148x200mm",
        "jpn_chou3_120x235mm", "jpn_chou4_90x205mm", "iso_b5_176x250mm", "iso_c5_162x229mm", "iso_c6_114x162mm",
        "iso_dl_110x220mm", "custom", "custom_corvo-greeting-card-env_4.4x6in", "custom_photo_4x12in",
        "custom_photo_4x5in", "na_super-b_13x19in", "custom_photo-cabinet_120x165mm",
        "custom_photo-2l-size-card_127x178mm", "na_invoice_5.5x8.5in", "jis_b6_128x182mm",
        "na_personal_3.625x6.5in", "iso_b4_250x353mm", "b5",
    ],
    "AlertDetailsDoorCoverLocation": [
        "ADFCover", "frontDoor", "cleanoutDoor", "cover", "leftDoor", "lowerLeftDoor", "phaDoor", "rearDoor",
        "lowerRightDoor", "upperRightDoor", "drawer1", "drawer2", "drawer3", "jamDoorDrawer1", "jamDoorDrawer2",
        "jamDoorDrawer3",
    ],
    "AlertDetailsJamLocation": [
        "adf", "cartridgeArea", "duplexer", "duplexerEntry", "duplexerExit", "finisherInput", "finisherStack",
        "inputPath", "leftDoor", "outputBin", "platenArea", "printPaperPath", "rightDoor", "serviceStation",
        "tray1", "tray2", "tray3", "tray4", "tray5", "tray6", "turnRoller", "unknownJamLocation",
    ],
    "AlertDetailsJamClearAccessLocation": [
        "ADFCover", "finisherBin", "frontDoor", "cover", "rearDoor", "lowerRightDoor", "upperRightDoor",
        "rightDoor", "rightDoorAndDuplexer", "tray1", "tray2", "tray3", "tray4", "tray5", "tray6",
        "tray1AndRearDoor", "tray2AndRearDoor", "tray3AndRearDoor", "leftDoor", "leftDoorAndDuplexer",
    ],
    "AlertDetailsUserAction": [
        "acknowledgeConsumableState", "pressCancel", "pressNo", "pressOK", "pressYes", "powerCycle",
    ],
    "ConsumableTypeEnum": [
        "adfMaintKit", "adfPickupRoller", "adfRollerMaintenance", "adfSeparationReverseRoller", "cleaner",
        "developer", "fuser", "imageCleaningKit", "imageDrum", "imageFuserKit", "imageRollerKit",
        "imageTransferKit", "ink", "inkCartridge", "inkCollectionUnit", "inkRibbon", "inkTank", "introInkSupply",
        "introInkCartridge", "introPrinthead", "labelCartridge", "largeCapacityInkAccessory",
        "maintenanceCartridge", "maintenanceKit", "paperTransferBelt", "preventiveMaintenanceKit", "printhead",
        "stapleCartridge", "toner", "tonerCartridge", "tonerCollectionUnit", "trayRoller", "rechargeableToner",
    ],
    "JobType": [
        "calibrationPage", "cleaningPage", "cleaningPageLevel2", "cleaningPageLevel3", "cleaningPageLevel4",
        "cleaningVerificationPage", "callerIdReport", "closedLoopCalibrationPage", "colorUsageData",
        "configurationPage", "demoPage", "diagnosticsPage", "digitalFaxSetupPage", "digitalFilingSetupPage",
        "extendedConfigurationPage", "eventLogReport", "faxActivityLog", "faxAllFaxReports",
        "faxBillingCodesReport", "faxConfigurationReport", "faxConfirmationReport", "faxErrorReport",
        "faxJunkFaxListReport", "faxLastCallReport", "faxLogTraceReport", "faxPhoneBookReport",
        "lineFeedCalibrationPage", "networkSummary", "networkDiagnosticPage", "markingAgentManualCalibrationPage",
        "markingAgentSemiAutomaticCalibrationPage", "paperFeedCleaningPage", "pcl6FontList", "pclFontList",
        "pqDiagnosticsPage", "psFontList", "ribSmearCleaningPage", "serviceNeatActivationCodePage", "servicePage",
        "serviceGlimmerbayActivationCodePage", "suppliesStatusPage", "uiMenuMap", "usagePage",
        "wirelessNetworkPage", "quickFormNotebookNarrowRule", "quickFormNotebookWideRule",
        "quickFormNotebookChildRule", "quickFormGraphEighthInch", "quickFormGraph5mm", "quickFormChecklist1Column",
        "quickFormChecklist2Column", "quickFormMusicPortrait", "quickFormMusicLandscape", "imagePlacementTestPage",
        "webServicesInfoPage", "webAccessReport", "wifiDirectGuide",
    ],
    "JobState": [
        "Processing", "ProcessingError", "Blocked", "Suspended", "Canceled", "Completed", "Failed", "Stored",
    ],
    "JobCategory": [
        "Print", "Scan", "ScanPreview", "Copy", "CopyPreview", "FaxUpload", "FwUpgrade", "Dovecast", "FaxTest",
        "StoredJobs", "EncryptedJobs", "Email", "DigitalSend", "Folder", "SaveToUsb", "PhotoPrint", "FaxDownload",
        "RemoteScan",
    ],
}

# Whitespace rules and formatters of the built-in types: (name, base, whitespace, formatter).
BUILTINS = [
    ("anySimpleType", None, 1, "String"),
    ("string", "anySimpleType", 1, "String"),
    ("normalizedString", "string", 2, "String"),
    ("token", "normalizedString", 3, "String"),
    ("NMTOKEN", "token", 3, "String"),
    ("anyURI", "anySimpleType", 3, "String"),
    ("hexBinary", "anySimpleType", 3, "HexBinary"),
    ("boolean", "anySimpleType", 3, "Boolean"),
    ("decimal", "anySimpleType", 3, "Decimal"),
    ("integer", "decimal", 3, "Integer"),
    ("nonNegativeInteger", "integer", 3, "Integer"),
    ("positiveInteger", "nonNegativeInteger", 3, "Integer"),
    ("long", "integer", 3, "Integer"),
    ("int", "long", 3, "Integer"),
    ("unsignedInt", "nonNegativeInteger", 3, "Integer"),
    ("unsignedShort", "unsignedInt", 3, "Integer"),
    ("double", "anySimpleType", 3, "Double"),
    ("date", "anySimpleType", 3, "Date"),
    ("time", "anySimpleType", 3, "Time"),
    ("dateTime", "anySimpleType", 3, "DateTime"),
]


class Type:
    def __init__(self, ns, name, base=None, enum=(), facets=(), members=(), simple=False, cpp=None):
        self.ns, self.name, self.base = ns, name, base
        self.facets = [("enumeration", v, 0) for v in enum] + list(facets)
        self.members = list(members)
        self.simple = simple or base is not None
        self.cpp = cpp


def E(ns, local, type_, lo=0, hi=1, cpp=None):
    return ("element", ns, local, type_, lo, hi, cpp)


def A(local, type_, ns="", lo=0, cpp=None):
    return ("attribute", ns, local, type_, lo, 1, cpp)


U = "unbounded"


def S(ns, name, base, **kw):
    return Type(ns, name, base=base, simple=True, **kw)


def C(ns, name, members=(), base=None, cpp=None):
    t = Type(ns, name, members=members, cpp=cpp)
    t.base = base
    t.simple = base is not None
    return t


TYPES = [
    C("", "ZuVedraXml", cpp="CZuVedraXml", members=[
        E("vedra", "DiscoveryTree", "vedra:DiscoveryTree"),
        E("man", "Manifest", ":ManifestType"),
        E("map", "ResourceMap", "map:ResourceMap"),
        E("prdcfgdyn2", "ProductConfigDyn", "prdcfgdyn2:ProductConfigDyn"),
        E("psdyn", "ProductStatusDyn", "psdyn:ProductStatusDyn"),
        E("jobs", "JobList", "jobs:JobList"),
        E("jobs", "Job", "jobs:Job"),
        E("job", "Job", "job:Job", cpp="job_Job"),
        E("ipdyn", "InternalPrintDyn", "ipdyn:InternalPrintDyn"),
        E("ipcap", "InternalPrintCap", "ipcap:InternalPrintCap"),
    ]),
    C("", "ManifestType", members=[
        E("dd", "Version", "dd:Version", 1, 1),
        E("man", "InterfaceNamespaces", ":InterfaceNamespacesType", 1, 1),
    ]),
    C("", "InterfaceNamespacesType", members=[
        E("man", "InterfaceNamespace", "xs:anyURI", 0, U),
        E("man", "SpecificationVersion", "xs:string"),
    ]),
    # dd
    S("dd", "String", "xs:string"),
    S("dd", "Name", "xs:string"),
    S("dd", "URI", "xs:anyURI"),
    S("dd", "Revision", "xs:string", facets=[("maxLength", "127", 127)]),
    S("dd", "MakeAndModel", "xs:string"),
    S("dd", "ModelNumber", "xs:string"),
    S("dd", "ProductNumber", "xs:string"),
    S("dd", "SerialNumber", "xs:string"),
    S("dd", "ServiceID", "xs:string"),
    S("dd", "UUID", "xs:string", facets=[(
        "pattern", "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}", 0)]),
    S("dd", "ResourceType", "xs:string"),
    S("dd", "EnableDisable", "xs:token", enum=["enabled", "disabled"]),
    S("dd", "Fax", "xs:token", enum=["Yes", "No"]),
    S("dd", "PasswordStatus", "xs:token", enum=["set", "notSet"]),
    S("dd", "ControlPanelAccess", "xs:token",
      enum=["mostlyOpen", "mostlyRestricted", "open", "restricted", "storedJobsOnly"]),
    S("dd", "ConsumableStation", "xs:string"),
    S("dd", "ConsumableTypeEnum", "xs:token"),
    S("dd", "MarkerColor", "xs:token", enum=ENUMS["MarkerColor"]),
    S("dd", "LocationTypeEnum", "xs:token", enum=ENUMS["LocationTypeEnum"]),
    S("dd", "NonNegativeInteger", "xs:nonNegativeInteger"),
    S("dd", "PositiveInteger", "xs:positiveInteger"),
    S("dd", "Int", "xs:int"),
    S("dd", "TimeStamp", "xs:dateTime"),
    C("dd", "Version", members=[E("dd", "Revision", "dd:Revision"), E("dd", "Date", "xs:date")]),
    C("dd", "RegionInformation", members=[
        E("dd", "SuccessfulAttemptsRemaining", "dd:NonNegativeInteger"),
        E("dd", "FailedAttemptsRemaining", "dd:NonNegativeInteger"),
        E("dd", "RegionSetupCode", "dd:Int"),
    ]),
    C("dd", "ResourceTypeType"),
    # job (the older job schema; only its root is bound)
    C("job", "Job"),
    # vedra
    C("vedra", "DiscoveryTree", members=[
        E("dd", "Version", "dd:Version", 1, 1),
        E("vedra", "SupportedTree", "vedra:SupportedTree", 1, U),
        E("vedra", "SupportedIfc", "vedra:SupportedIfc", 0, U),
        E("vedra", "SupportedFeature", "vedra:SupportedFeature", 0, U),
    ]),
    C("vedra", "SupportedTree", members=[
        E("dd", "ResourceURI", "dd:URI", 1, 1),
        E("dd", "ResourceType", "dd:ResourceType", 1, 1),
        E("dd", "Revision", "dd:Revision", 1, 1),
        E("vedra", "MinorRevision", "xs:string"),
        E("vedra", "PrivacySupported", "vedra:PrivacySupported"),
    ]),
    C("vedra", "SupportedIfc", members=[
        E("vedra", "ManifestURI", "dd:URI", 1, 1),
        E("dd", "ResourceType", "dd:ResourceType", 1, 1),
        E("dd", "Revision", "dd:Revision", 1, 1),
        E("vedra", "MinorRevision", "xs:string"),
    ]),
    C("vedra", "SupportedFeature"),
    C("vedra", "PrivacySupported", members=[E("vedra", "Privacy", "vedra:Privacy", 1, U)]),
    S("vedra", "Privacy", "xs:token", enum=["anonymous", "default"]),
    # ad
    S("ad", "ProductStatusAlertID", "xs:token", enum=ENUMS["ProductStatusAlertID"]),
    S("ad", "Severity", "xs:token", enum=ENUMS["Severity"]),
    S("ad", "AlertDetailsOutputBin", "xs:token", enum=ENUMS["AlertDetailsOutputBin"]),
    S("ad", "AlertDetailsInputBin", "xs:token", enum=ENUMS["AlertDetailsInputBin"]),
    S("ad", "AlertDetailsMediaType", "xs:token", enum=ENUMS["AlertDetailsMediaType"]),
    S("ad", "AlertDetailsMediaSize", "xs:token", enum=ENUMS["AlertDetailsMediaSize"]),
    S("ad", "AlertDetailsDoorCoverLocation", "xs:token", enum=ENUMS["AlertDetailsDoorCoverLocation"]),
    S("ad", "AlertDetailsJamLocation", "xs:token", enum=ENUMS["AlertDetailsJamLocation"]),
    S("ad", "AlertDetailsJamClearAccessLocation", "xs:token", enum=ENUMS["AlertDetailsJamClearAccessLocation"]),
    S("ad", "AlertDetailsUserAction", "xs:token", enum=ENUMS["AlertDetailsUserAction"]),
    C("ad", "AlertDetails", members=[
        E("ad", "AlertDetailsMarkerColor", "dd:MarkerColor", 0, U),
        E("ad", "AlertDetailsMarkerLocation", "xs:string", 0, U),
        E("ad", "AlertDetailsOutputBin", "ad:AlertDetailsOutputBin"),
        E("ad", "AlertDetailsInputBin", "ad:AlertDetailsInputBin"),
        E("ad", "AlertDetailsMediaType", "ad:AlertDetailsMediaType"),
        E("ad", "AlertDetailsMediaSize", "ad:AlertDetailsMediaSize"),
        E("ad", "AlertDetailsErrorCode", "dd:String"),
        E("ad", "AlertDetailsDoorCoverLocation", "ad:AlertDetailsDoorCoverLocation"),
        E("ad", "AlertDetailsJamLocation", "ad:AlertDetailsJamLocation"),
        E("ad", "AlertDetailsJamClearAccessLocation", "ad:AlertDetailsJamClearAccessLocation"),
        E("ad", "AlertDetailsLocation", "dd:URI"),
        E("ad", "AlertDetailsConsumableTypeEnum", "dd:ConsumableTypeEnum", 0, U),
        E("ad", "AlertDetailsUserAction", "ad:AlertDetailsUserAction", 0, U),
    ]),
    # ipcap
    C("ipcap", "InternalPrintCap", members=[
        E("dd", "Version", "dd:Version", 1, 1),
        E("ipcap", "JobUrl", "xs:anyURI", 1, 1),
        E("ipcap", "JobTypesSupport", "ipcap:JobTypesSupport", 1, 1),
        E("ipcap", "DeviceManagedJobTypes", "ipcap:DeviceManagedJobTypes"),
    ]),
    C("ipcap", "JobTypesSupport", members=[
        A("access", "xs:token"),
        E("ipcap", "JobType", "ipdyn:JobType", 1, U),
    ]),
    C("ipcap", "DeviceManagedJobTypes", members=[E("ipcap", "JobType", "ipdyn:JobType", 1, U)]),
    # ipdyn
    C("ipdyn", "InternalPrintDyn", members=[
        E("dd", "Version", "dd:Version"),
        E("ipdyn", "JobType", "ipdyn:JobType", 1, 1),
    ]),
    S("ipdyn", "JobType", "xs:token", enum=ENUMS["JobType"]),
    # jobs
    C("jobs", "JobList", members=[E("jobs", "Job", "jobs:Job", 1, U)]),
    C("jobs", "Job", members=[
        E("jobs", "JobUrl", "xs:anyURI", 1, 1),
        E("jobs", "JobCategory", "jobs:JobCategory", 1, 1),
        E("jobs", "JobState", "jobs:JobState", 1, 1),
        E("jobs", "JobStateUpdate", "xs:NMTOKEN", 1, 1),
        E("jobs", "JobPercentageComplete", "xs:nonNegativeInteger"),
        E("jobs", "JobSource", "xs:string"),
        E("jobs", "AdditionalInfo", "jobs:AdditionalInfo"),
    ]),
    S("jobs", "JobCategory", "xs:token", enum=ENUMS["JobCategory"]),
    S("jobs", "JobState", "xs:token", enum=ENUMS["JobState"]),
    C("jobs", "AdditionalInfo"),
    # prdcfgdyn
    C("prdcfgdyn", "ProductInformation", members=[
        E("prdcfgdyn", "Manufacturer", "prdcfgdyn:Manufacturer"),
        E("dd", "MakeAndModel", "dd:MakeAndModel"),
        E("dd", "MakeAndModelBase", "dd:MakeAndModel"),
        E("dd", "MakeAndModelFamily", "dd:MakeAndModel"),
        E("dd", "MakeAndModelAppend", "dd:MakeAndModel"),
        E("dd", "ProductNumber", "dd:ProductNumber"),
        E("dd", "SerialNumber", "dd:SerialNumber"),
        E("dd", "ServiceID", "dd:ServiceID"),
        E("dd", "UUID", "dd:UUID"),
        E("prdcfgdyn", "SKUIdentifier", "dd:String"),
        E("dd", "Version", "dd:Version"),
        E("dd", "PasswordStatus", "dd:PasswordStatus"),
        E("dd", "RegionInformation", "dd:RegionInformation"),
        E("dd", "FirmwareDownloadID", "xs:hexBinary"),
    ]),
    C("prdcfgdyn", "Manufacturer", members=[E("dd", "Name", "dd:Name")]),
    C("prdcfgdyn", "EWS", members=[
        E("dd", "EnableDisable", "dd:EnableDisable"),
        E("dd", "ResourceURI", "dd:URI", 0, U),
    ]),
    # prdcfgdyn2
    C("prdcfgdyn2", "ProductConfigDyn", members=[
        E("dd", "Version", "dd:Version"),
        E("prdcfgdyn", "ProductInformation", "prdcfgdyn:ProductInformation"),
        E("prdcfgdyn2", "ProductSettings", "prdcfgdyn2:ProductSettings"),
    ]),
    C("prdcfgdyn2", "ProductSettings", members=[
        E("dd", "TimeStamp", "dd:TimeStamp"),
        E("dd", "Fax", "dd:Fax"),
        E("prdcfgdyn", "EWS", "prdcfgdyn:EWS"),
        E("dd", "ControlPanelAccess", "dd:ControlPanelAccess"),
        E("dd", "RegionSetup", "dd:String"),
    ]),
    # pscat
    S("pscat", "StatusCategory", "xs:token", enum=ENUMS["StatusCategory"]),
    # psdyn
    C("psdyn", "ProductStatusDyn", members=[
        E("dd", "Version", "dd:Version"),
        E("psdyn", "Status", "psdyn:Status", 0, U),
        E("psdyn", "AlertTable", "psdyn:AlertTable"),
    ]),
    C("psdyn", "Status", members=[
        E("pscat", "StatusCategory", "pscat:StatusCategory", 1, 1),
        E("psdyn", "LocString", "psdyn:LocString", 0, U),
        E("psdyn", "EnglishString", "psdyn:EnglishString"),
        E("locid", "StringId", "dd:PositiveInteger"),
    ]),
    C("psdyn", "LocString", base="xs:string", members=[A("lang", "xs:token", ns=XML_URI)]),
    S("psdyn", "EnglishString", "xs:string"),
    C("psdyn", "AlertTable", members=[
        E("dd", "ModificationNumber", "dd:NonNegativeInteger"),
        E("psdyn", "Alert", "psdyn:Alert", 0, U),
    ]),
    C("psdyn", "Alert", members=[
        E("ad", "ProductStatusAlertID", "ad:ProductStatusAlertID", 1, 1),
        E("locid", "StringId", "dd:PositiveInteger"),
        E("dd", "SequenceNumber", "dd:NonNegativeInteger"),
        E("ad", "Severity", "ad:Severity"),
        E("ad", "AlertPriority", "dd:PositiveInteger"),
        E("ad", "AlertDetails", "ad:AlertDetails"),
        E("dd", "ResourceURI", "dd:URI"),
        E("dd", "ResourceType", "dd:ResourceType"),
    ]),
    # map
    C("map", "ResourceMap", members=[
        E("map", "ResourceLink", "map:ResourceLink"),
        E("map", "ResourceNode", "map:ResourceNode", 1, U),
    ]),
    C("map", "ResourceLink", members=[
        E("dd", "ResourceURI", "dd:URI", 1, U),
        E("map", "Base", "map:Base"),
    ]),
    C("map", "ResourceNode", members=[
        E("map", "ResourceLink", "map:ResourceLink", 1, 1),
        E("map", "ResourceType", "dd:ResourceTypeType"),
        E("map", "Methods", "map:Methods"),
        E("map", "IanaTypes", "map:IanaTypes"),
        E("map", "XmlElement", "map:XmlElement"),
        E("map", "PrivacySupported", "vedra:PrivacySupported"),
        E("map", "ResourceMap", "map:ResourceMap"),
    ]),
    C("map", "Methods", members=[E("map", "Method", "map:Method", 1, U)]),
    C("map", "Method", members=[E("map", "Verb", "map:Verb", 1, 1), E("map", "Security", "map:Security")]),
    C("map", "Security", members=[E("map", "SecureAccess", "xs:boolean"), E("map", "Roles", "map:Roles")]),
    C("map", "Roles", members=[E("map", "Role", "map:Role", 1, U)]),
    S("map", "Role", "xs:token", enum=["admin", "superAdmin"]),
    C("map", "IanaTypes", members=[E("map", "IanaType", "xs:token", 1, U)]),
    C("map", "XmlElement", members=[E("map", "ElementName", "xs:token")]),
    S("map", "Base", "xs:token", enum=["Root", "Child"]),
    S("map", "Verb", "xs:token", enum=["Get", "Post", "Put", "Delete"]),
] + [Type("xs", n, simple=True) for n, _, _, _ in BUILTINS]

BUILTIN = {n: (b, ws, f) for n, b, ws, f in BUILTINS}
NS_INDEX = {p: i for i, (p, _) in enumerate(NAMESPACES)}


def ns_uri_expr(prefix):
    if prefix == "":
        return 'u""'
    path = dict(NAMESPACES)[prefix]
    return "kXsNamespace" if path is None else "ns::k_" + prefix


def lit(text):
    return 'u"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    types = sorted(TYPES, key=lambda t: NS_INDEX[t.ns])  # stable: table order within a namespace
    index = {t.ns + ":" + t.name: i for i, t in enumerate(types)}

    def root_formatter(t):
        while t.ns != "xs":
            t = types[index[t.base]]
        name = t.name
        while BUILTIN[name][0] and BUILTIN[name][2] is None:
            name = BUILTIN[name][0]
        return BUILTIN[name][2]

    ns_rows = []
    for i, (p, _) in enumerate(NAMESPACES):
        members_of = [j for j, t in enumerate(types) if NS_INDEX[t.ns] == i]
        first = members_of[0] if members_of else (max([j for j, t in enumerate(types) if NS_INDEX[t.ns] < i],
                                                       default=-1) + 1)
        ns_rows.append((p, first, first + len(members_of)))

    member_rows, facet_rows, type_rows = [], [], []
    for ti, t in enumerate(types):
        first_member = len(member_rows)
        if t.simple:
            value_type = index[t.base] if t.base else ti
            member_rows.append(('u""', 'u""', ti, value_type, 2, 1, 1, None))
        for kind, mns, local, ref, lo, hi, cpp in t.members:
            uri = ns_uri_expr(mns) if kind == "element" else (lit(mns) if mns else 'u""')
            member_rows.append((uri, lit(local), ti, index[ref], 0 if kind == "element" else 1, lo,
                                0xFFFFFFFF if hi == U else hi, (kind, mns, local, ref, cpp)))
        first_facet = 0xFFFFFFFF
        if t.facets:
            first_facet = len(facet_rows)
            facet_rows.extend(t.facets)
            facet_rows.append(None)
        if t.ns == "xs":
            base, ws, fmt = BUILTIN[t.name]
            base_index = index["xs:" + base] if base else 0xFFFFFFFF
        else:
            base_index = index[t.base] if t.base else 0xFFFFFFFF
            ws = 0
            fmt = root_formatter(t) if t.simple else None
        type_rows.append((NS_INDEX[t.ns], t.name, base_index, first_member, len(member_rows), first_facet, ws, fmt))

    write_tables(types, ns_rows, type_rows, member_rows, facet_rows)
    write_classes(types, index, type_rows, member_rows)


def hexidx(v):
    return "kNoIndex" if v == 0xFFFFFFFF else str(v)


def write_tables(types, ns_rows, type_rows, member_rows, facet_rows):
    out = ["// Generated by MakeBinding.py; do not edit. Kept as generated: the formatter leaves it alone.",
           "// clang-format off",
           '#include "datamodel/vedraxml/VedraXmlTypes.h"', "",
           "namespace ZuVedraXml {", "", "using namespace altova::meta;", "",
           "namespace {", "", 'constexpr char16_t kXsNamespace[] = u"' + XS_URI + '";', "", "}  // namespace", "",
           "const NamespaceRow namespaces[] = {"]
    for p, first, end in ns_rows:
        uri = 'u""' if p == "" else ns_uri_expr(p)
        out.append(f"    {{&binder, {uri}, {lit(p)}, {first}, {end}}},")
    out += ["};", "", "const TypeRow types[] = {"]
    for ns, name, base, fm, em, ff, ws, fmt in type_rows:
        f = "&altova::k" + fmt + "Formatter" if fmt else "nullptr"
        out.append(f"    {{&binder, {ns}, {lit(name)}, {hexidx(base)}, {fm}, {em}, {hexidx(ff)}, "
                   f"altova::Whitespace({ws}), {f}}},")
    out += ["};", "", "const MemberRow members[] = {"]
    for uri, local, ti, vt, kind, lo, hi, _ in member_rows:
        out.append(f"    {{&binder, {uri}, {local}, {ti}, {vt}, {kind}, {lo}, {'kUnbounded' if hi == 0xFFFFFFFF else hi}}},")
    out += ["};", "", "const FacetRow facets[] = {"]
    for f in facet_rows:
        out.append("    {0, nullptr, nullptr, 0}," if f is None else f"    {{0, {lit(f[0])}, {lit(f[1])}, {f[2]}}},")
    out += ["};", "", "const Binder binder{namespaces, types, members, facets};", "",
            f"static_assert(sizeof namespaces / sizeof namespaces[0] == kNamespaceCount);",
            f"static_assert(sizeof types / sizeof types[0] == kTypeCount);",
            f"static_assert(sizeof members / sizeof members[0] == kMemberCount);", "",
            "}  // namespace ZuVedraXml", ""]
    open("VedraXmlTables.cpp", "w").write("\n".join(out))


def class_name(t):
    return t.cpp or "C" + t.name


def qualified(t):
    return ("::ZuVedraXml::" + (t.ns + "::" if t.ns else "")) + class_name(t)


def write_classes(types, index, type_rows, member_rows):
    out = ["// Generated by MakeBinding.py; do not edit. Kept as generated: the formatter leaves it alone.",
           "// clang-format off",
           "#pragma once",
           '#include "datamodel/vedraxml/NamespaceBase.h"',
           '#include "datamodel/vedraxml/TypeBase.h"', "",
           "namespace ZuVedraXml {", "",
           f"constexpr uint32_t kNamespaceCount = {len(NAMESPACES)};",
           f"constexpr uint32_t kTypeCount = {len(types)};",
           f"constexpr uint32_t kMemberCount = {len(member_rows)};", "",
           "extern const altova::meta::NamespaceRow namespaces[];",
           "extern const altova::meta::TypeRow types[];",
           "extern const altova::meta::MemberRow members[];",
           "extern const altova::meta::FacetRow facets[];", "",
           "// Namespace URIs: the namespace base followed by each schema's path.",
           "namespace ns {"]
    for p, path in NAMESPACES[1:]:
        if path is not None:
            out.append(f"inline constexpr char16_t k_{p}[] = ZU_NAMESPACE_BASE {lit(path)};")
    out += ["}  // namespace ns", ""]
    # forward declarations
    for p, _ in NAMESPACES:
        group = [t for t in types if t.ns == p]
        if not group:
            continue
        if p:
            out.append(f"namespace {p} {{")
        for t in group:
            if t.cpp != "CZuVedraXml":
                out.append(f"class {class_name(t)};")
        if p:
            out.append(f"}}  // namespace {p}")
    out.append("")
    for p, _ in NAMESPACES:
        group = [t for t in types if t.ns == p]
        if not group:
            continue
        if p:
            out.append(f"namespace {p} {{")
            out.append("")
        for t in group:
            ti = index[t.ns + ":" + t.name]
            _, _, _, fm, em, _, _, fmt = type_rows[ti]
            rows = [(mi, member_rows[mi]) for mi in range(fm, em)]
            cls = class_name(t)
            doc = cls == "CZuVedraXml"
            base = "DocumentBase" if doc else "TypeBase"
            out.append(f"class {cls} : public ::ZuVedraXml::{base} {{")
            out.append(" public:")
            out.append(f"  static constexpr uint32_t kTypeIndex = {ti};")
            text = [mi for mi, r in rows if r[4] == 2]
            if text:
                out.append(f"  static constexpr uint32_t kValueMember = {text[0]};")
            inits = []
            decls = []
            seen = set()
            for mi, r in rows:
                if r[7] is None:
                    continue
                kind, mns, local, ref, cpp = r[7]
                name = cpp or local
                if name in seen:
                    name = mns + "_" + local
                seen.add(name)
                inits.append(f"{name}(this)")
                if kind == "element":
                    decls.append(f"  MemberElement<{qualified(types[index[ref]])}, {mi}> {name};")
                else:
                    decls.append(f"  MemberAttribute<{mi}> {name};")
            init = (", " + ", ".join(inits)) if inits else ""
            out.append(f"  {cls}() : {cls}(::altova::XmlNode()) {{}}")
            out.append(f"  explicit {cls}(::altova::XmlNode node) : {base}(std::move(node)){init} {{}}")
            out.append(f"  explicit {cls}(const TypeBase& other) : {cls}(other.GetNode()) {{}}")
            out.append(f"  {cls}(const {cls}& other) : {cls}(other.GetNode()) {{}}")
            out.append(f"  {cls}& operator=(const {cls}& other) {{")
            out.append("    SetNode(other.GetNode());")
            out.append("    return *this;")
            out.append("  }")
            out.append("  static const ::altova::meta::TypeRow& StaticInfo() { return types[kTypeIndex]; }")
            if text:
                if t.ns == "xs" and t.name == "hexBinary":
                    out.append("  std::vector<uint8_t> GetValue() const { return GetHexBinaryValue(kValueMember); }")
                else:
                    out.append("  std::u16string GetValue() const { return GetTextValue(kValueMember); }")
            out += decls
            out.append("};")
            out.append("")
        if p:
            out.append(f"}}  // namespace {p}")
            out.append("")
    out += ["}  // namespace ZuVedraXml", ""]
    open("VedraXmlTypes.h", "w").write("\n".join(out))


if __name__ == "__main__":
    main()
