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
# zu_layer_gate(FROM TO GATE): FROM (a folder or file, glob patterns allowed) reaches TO (a folder, with what lies
#   below it) only through GATE, a folder or file inside TO: an include passes when the included file lies in GATE,
#   a library edge when it links the library that holds GATE. The edge must follow the order too. The check fails
#   on a gate that names nothing or matches no edge any more.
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
function(zu_layer_gate)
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
  "discoverylist discoverylibproxy"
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
  module
  testing)

zu_layer(sim
  "commserver discovery rundll32 spooljob ui usb device"
  unidrv-host
  app-host)

# The user-interface plug-in runs the send dialog through its launcher and knows nothing else of it.
zu_layer_gate(printpath/oemui senddialog senddialog/launcher)

# --- Known exceptions ------------------------------------------------------------------------------------------
# None today. A new one names what it stands for (zu_layer_exception above); the check passes only for those listed.

