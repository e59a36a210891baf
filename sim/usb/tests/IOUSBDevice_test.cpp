// The USB connection over the USB emulator's device, plugged in this process: sessions, the channel lock, a
// stopped open, the binding to the device's functions, and an unplugged device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "deviceio/iousb/IOUSB.h"
#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "devicemanager/devicemanagerlib/USBDevice.h"
#include "foundation/utils/Progress.h"
#include "platform/testing/TestRoot.h"
#include "sim/usb/UsbEmulator.h"

namespace ZuIOStack {
namespace {

// The path that BindingToTheDevice expects once Open has picked the printing function; mi_00 marks
// interface 0 of a composite device.
constexpr const char16_t* kPrintPath =
    u"\\\\?\\usb#vid_aaaa&pid_bbbb&mi_00#7&aaaa&0&0000#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

// The device in the tree with its interfaces listening, in this process; nothing behind them.
class IOUSBDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ZuUsbSim::UsbFixture fixture;
    std::string error;
    ASSERT_TRUE(ZuUsbSim::LoadFixture(zu::testing::SourceDir() + "/../fixtures/corvo-usb.ini", fixture, error)) << error;
    // No test here reads or writes, so nothing has to answer at the target's port.
    m_emulator = std::make_unique<ZuUsbSim::CUsbEmulator>(fixture, ZuUsbSim::Targets{"127.0.0.1:9", ""}, nullptr);
    ASSERT_TRUE(m_emulator->Plug(error)) << error;
    // The device is plugged in by now, so Init finds the serial number SN in the tree.
    ASSERT_EQ(ZuDeviceManager::InitDeviceManagerLib(), S_OK);
    ASSERT_EQ(m_device.Init(u"SN", nullptr, true), S_OK);
  }
  // Declared before m_device and so destroyed after it: the device object goes while the emulator
  // is still there.
  std::unique_ptr<ZuUsbSim::CUsbEmulator> m_emulator;
  ZuDeviceManager::CUSBDevice m_device;
};

TEST_F(IOUSBDevice, SessionsHoldTheHandleAndTheLock) {
  CIOUSB usb;
  ASSERT_EQ(usb.Initialize(&m_device, {ZuDeviceManager::kFunctionRest}), S_OK);
  ASSERT_EQ(usb.Open(nullptr), S_OK);
  // A second Open on the same object adds a session; the lock it already holds does not make it
  // busy.
  ASSERT_EQ(usb.Open(nullptr), S_OK);
  EXPECT_EQ(usb.GetSessionCount(), 2);
  EXPECT_EQ(usb.Close(), S_OK);
  EXPECT_TRUE(usb.IsOpen()) << "one Close of two keeps the handle";
  EXPECT_TRUE(usb.HoldsChannelLock());
  EXPECT_EQ(usb.Close(), S_OK);
  EXPECT_FALSE(usb.IsOpen());
  EXPECT_FALSE(usb.HoldsChannelLock());
  EXPECT_EQ(usb.Close(), S_OK) << "once more: nothing to close";
  EXPECT_EQ(usb.GetSessionCount(), 0);

  // The clone is a connection with sessions of its own. The lock is free after the last Close
  // above, so the clone's Open takes it, and usb finds the channel busy although both are in one
  // process.
  IDeviceConnection* pClone = usb.Clone(true);
  ASSERT_NE(pClone, nullptr) << "the flag is ignored";
  EXPECT_EQ(pClone->GetConnectionType(), 1u);
  EXPECT_EQ(pClone->Open(nullptr), S_OK);
  EXPECT_EQ(usb.Open(nullptr), IOError_Busy) << "the clone holds the channel";
  pClone->Close();
  pClone->Dispose();
}

// Says stop at the first report.
class StopProgress : public ZuUtils::CProgress {
 public:
  bool SetProgress(double, DWORD, ...) override { return false; }
  bool SetMessage(DWORD, ...) override { return false; }
  bool OnProgress(double, DWORD, va_list) override { return false; }
};

TEST_F(IOUSBDevice, AStoppedOpenTakesNothing) {
  CIOUSB usb;
  ASSERT_EQ(usb.Initialize(&m_device, {ZuDeviceManager::kFunctionRest}), S_OK);
  StopProgress stop;
  // The refused report ends Open with the cancelled code. Handle, lock and session count must be
  // back where they were, or the channel would stay busy.
  EXPECT_EQ(usb.Open(&stop), IOError_Cancelled);
  EXPECT_FALSE(usb.IsOpen());
  EXPECT_FALSE(usb.HoldsChannelLock());
  EXPECT_EQ(usb.GetSessionCount(), 0);
  EXPECT_EQ(usb.Open(nullptr), S_OK) << "and the next Open works";
  usb.Close();
}

// A device whose refresh finds no function any more.
class EmptiedDevice : public ZuDeviceManager::CUSBDevice {
 public:
  // Works as the base until the flag is set, so Init finds the functions. After that it drops them
  // yet returns S_OK, so Open fails on the lost function and not on a failed refresh.
  HRESULT Refresh(ZuUtils::IProgress* pProgress) override {
    if (!emptied) return CUSBDevice::Refresh(pProgress);
    ReleaseFunctions();
    return S_OK;
  }
  bool emptied = false;
};

TEST_F(IOUSBDevice, ADeviceWithoutFunctionsIsNotInstalled) {
  EmptiedDevice device;
  ASSERT_EQ(device.Init(u"SN", nullptr, true), S_OK);
  CIOUSB usb;
  ASSERT_EQ(usb.Initialize(&device, {ZuDeviceManager::kFunctionRest}), S_OK);
  // Set after Initialize, which refuses types the device does not have.
  device.emptied = true;
  EXPECT_EQ(usb.Open(nullptr), static_cast<HRESULT>(0x83E8FFF4));
  EXPECT_FALSE(usb.HoldsChannelLock());
}

TEST_F(IOUSBDevice, BindingToTheDevice) {
  CIOUSB usb;
  EXPECT_EQ(usb.Initialize(&m_device, std::vector<DWORD>{}), IOError_Fail) << "no types";
  EXPECT_EQ(usb.Initialize(&m_device, {ZuDeviceManager::kFunctionFax, ZuDeviceManager::kFunctionScan}), IOError_Fail)
      << "types the device has not";
  EXPECT_EQ(usb.Initialize(static_cast<ZuDeviceManager::IDevice*>(nullptr), std::vector<DWORD>{1}), IOError_Fail);
  // One type the device has is enough: fax is passed over and printing is bound.
  ASSERT_EQ(usb.Initialize(&m_device, {ZuDeviceManager::kFunctionFax, ZuDeviceManager::kFunctionPrint}), S_OK);
  EXPECT_EQ(usb.GetServiceAddress(), nullptr) << "Open finds the path";
  ASSERT_EQ(usb.Open(nullptr), S_OK);
  EXPECT_EQ(std::u16string(usb.GetServiceAddress()), kPrintPath);
  EXPECT_TRUE(usb.HasShadowBuffer());
  usb.Close();

  // The session is closed first, so it is Open itself that meets the unplugged device.
  m_emulator->Unplug();
  EXPECT_TRUE(FAILED(usb.Open(nullptr))) << "unplugged";
  EXPECT_FALSE(usb.HoldsChannelLock()) << "a failed Open keeps no lock";
}

}  // namespace
}  // namespace ZuIOStack
