# The layer order of the libraries, checked by scripts/check_layers.py (the ctest entry Layers.FollowTheOrder) on
# every #include "..." and every library edge of the CMake lists, tests included.
#
# zu_layer_order(LAYER...): the layers from the bottom up. A layer is a top folder or, where a folder stands apart
#   from its subsystem, that folder.
# zu_layer(LAYER TIER...): the order of the folders inside a layer, from the bottom up; a tier names folders
#   (relative to the layer) that stand side by side and do not use each other.
# zu_layer_exception(FROM TO code|test REASON): an edge against the order that is known and not yet cut. FROM is a
#   folder or a file (glob patterns allowed), TO a folder or FOLDER/tests. The check reports each one that it
#   meets and fails on one that matches no edge any more.
#
# An edge passes when it stays in its folder or goes to a lower tier or layer. Test code (tests/) may also use the
# test support (testing/ folders) of its own layer and the layers below; it never includes another folder's
# tests/. Product code never uses test support.
#
# The functions record nothing for CMake itself: the table is read by the check.

function(zu_layer_order)
endfunction()
function(zu_layer)
endfunction()
function(zu_layer_exception)
endfunction()

zu_layer_order(platform foundation devicemanager deviceio datamodel faxmapping faxservice printpath/settings senddialog
               printpath sim tools bench)

zu_layer(platform
  base
  "kernel crypt msi rpc"
  "file user wininet"
  "registry module winusb"
  "advapi com net spooler"
  "mapi printasync setupapi shell xml"
  gdi
  "functiondiscovery wab wia"
  exports
  testing)

zu_layer(foundation
  winapi
  logging
  utils
  businesslogic
  uiseparation
  testing)

zu_layer(devicemanager
  discoverylibproxy
  devicemanagerlib
  testing)

zu_layer(deviceio
  iocommon
  httpclient
  "IONetwork iousb iostub"
  ionetworkproxy
  iofactory
  testing)

zu_layer(datamodel
  "resources vedraxml"
  documents
  "cache sender"
  adaptor
  productinfo
  testing)

zu_layer(faxmapping
  faxxml
  faxenums
  helpers)

zu_layer(faxservice
  "factories servicemodellib"
  soapfax
  service
  "registrar testing")

zu_layer(senddialog
  "model queuepicker scan"
  addressbook
  .
  testing)

zu_layer(printpath
  imagepipeline
  "imagepipeline/fuzz statuslib"
  "DovecastStatus faxmanager"
  plugin
  oemui
  testing)

zu_layer(sim
  "commserver discovery rundll32 spooljob ui usb device"
  unidrv-host
  app-host)

# --- Known exceptions ------------------------------------------------------------------------------------------
# Each names what it stands for; the check passes only for these.

# platform: the loader's static piece cannot be whole without the export tables it reads; they sit above every
# family, and only the link (no include) reaches up to them.
zu_layer_exception(platform/module platform/exports code "the loader's piece links the export tables it reads")

# The rendering plug-in's class factory makes the user-interface object (CreateOemUIObject), which oemui defines
# over the plug-in's DEVMODE and object headers: the module needs both folders. No include goes up (the function is
# declared in plugin/PluginObjects.h); the link edge goes once the class factories (OemCF) and the module targets
# have a folder above oemui.
zu_layer_exception(printpath/plugin printpath/oemui code "the class factory makes oemui's object")
# The test flavour of the module carries the scripted fax service.
zu_layer_exception(printpath/plugin faxservice/testing code "DovecastRenderPluginProbe.so carries the scripted fax service")

# Tests that drive their code through a stand-in above them, or through a library above them in their own layer.
zu_layer_exception(printpath/plugin sim/unidrv-host test "the plug-in's tests play jobs through the driver-core host")
zu_layer_exception(printpath/oemui "sim/*" test "the document events are recorded by the application host's stream")

