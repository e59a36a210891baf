// The imaging component: the factory through COM, decoding, the Fant scaler and the BMP encoder, and the order
// its objects must be used in.
#include <gtest/gtest.h>

#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/TaskMem.h"
#include "platform/file/FileIo.h"
#include "platform/file/PathMap.h"
#include "platform/gdi/Wic.h"
#include "platform/kernel/Handle.h"
#include "platform/shell/FileStream.h"
#include "platform/testing/BmpFixture.h"
#include "platform/testing/TestRoot.h"

namespace {

using bmptest::Bytes;

template <class T>
using Ref = zu::com::ComPtr<T>;

// Each test enters its own single-threaded apartment and gets its factory through
// CoCreateInstance, so the class lookup is exercised along with the imaging calls.
class WicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_EQ(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                               reinterpret_cast<void**>(&m_factory)),
              S_OK);
    m_dir = zu::testing::MakeTempDir("wic");
  }
  // The fixture's members are destroyed after TearDown, which would be too late for the factory.
  // It is released by hand while COM is still up, and the pointer is cleared so that the released
  // object is not touched again.
  void TearDown() override {
    if (m_factory.p != nullptr) m_factory.p->Release();
    m_factory.p = nullptr;
    CoUninitialize();
  }
  std::u16string Path(const std::string& name) const { return zu::ToWindowsPath(m_dir + "/" + name); }

  Ref<IWICImagingFactory> m_factory;
  std::string m_dir;
};

TEST_F(WicTest, DecodesScalesWithFantAndEncodes) {
  // Six columns in three pairs; Fant halves the width by averaging each pair.
  const BYTE reds[6] = {0, 100, 200, 220, 40, 60};
  // The row number is ignored, so both rows are equal and the result does not depend on row order.
  const auto rows = bmptest::Rows24(6, 2, [&](int32_t x, int32_t) { return static_cast<uint32_t>(reds[x]) << 16; });
  // 11811 pixels per metre is 300 dpi (300 / 0.0254), a value that differs from the fixture's
  // usual 3780 and so shows whether resolution is carried along.
  bmptest::WriteFile(m_dir + "/in.bmp", bmptest::MakeBmp(6, 2, 24, rows, {}, 11811));

  Ref<IWICBitmapDecoder> decoder;
  ASSERT_EQ(m_factory->CreateDecoderFromFilename(Path("in.bmp").c_str(), nullptr, GENERIC_READ,
                                                 WICDecodeMetadataCacheOnDemand, &decoder),
            S_OK);
  Ref<IWICBitmapFrameDecode> frame;
  ASSERT_EQ(decoder->GetFrame(0, &frame), S_OK);
  Ref<IWICBitmapFrameDecode> none;
  // Frames count from 0 and a BMP has one, so index 1 is already out of range.
  EXPECT_EQ(decoder->GetFrame(1, &none), WINCODEC_ERR_VALUEOUTOFRANGE);
  UINT w = 0, h = 0;
  frame->GetSize(&w, &h);
  EXPECT_EQ(w, 6u);
  EXPECT_EQ(h, 2u);

  Ref<IWICBitmapScaler> scaler;
  ASSERT_EQ(m_factory->CreateBitmapScaler(&scaler), S_OK);
  // Halves the width from 6 to 3 and keeps the height at 2. A scaler takes its source once, and a
  // second Initialize is refused even with identical arguments.
  ASSERT_EQ(scaler->Initialize(frame.p, 3, 2, WICBitmapInterpolationModeFant), S_OK);
  EXPECT_EQ(scaler->Initialize(frame.p, 3, 2, WICBitmapInterpolationModeFant), WINCODEC_ERR_WRONGSTATE);

  Ref<IWICStream> stream;
  ASSERT_EQ(m_factory->CreateStream(&stream), S_OK);
  ASSERT_EQ(stream->InitializeFromFilename(Path("out.bmp").c_str(), GENERIC_WRITE), S_OK);
  Ref<IWICBitmapEncoder> encoder;
  ASSERT_EQ(m_factory->CreateEncoder(GUID_ContainerFormatBmp, nullptr, &encoder), S_OK);
  Ref<IWICBitmapFrameEncode> target;
  Ref<IPropertyBag2> bag;
  // The refused call leaves both references free to be filled by the same call after Initialize.
  EXPECT_EQ(encoder->CreateNewFrame(&target, &bag), WINCODEC_ERR_NOTINITIALIZED) << "before Initialize";
  ASSERT_EQ(encoder->Initialize(stream.p, WICBitmapEncoderNoCache), S_OK);
  ASSERT_EQ(encoder->CreateNewFrame(&target, &bag), S_OK);
  // The frame has an order of its own: Initialize, then format, size and resolution, then the
  // pixels, then Commit.
  EXPECT_EQ(target->SetSize(3, 2), WINCODEC_ERR_WRONGSTATE) << "frame not initialised";
  ASSERT_EQ(target->Initialize(bag.p), S_OK);
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  // The format goes in and out: the caller asks for 32-bit BGRA and reads back what it will really
  // get. Success alone does not mean that the requested format was accepted.
  ASSERT_EQ(target->SetPixelFormat(&format), S_OK);
  EXPECT_TRUE(format == GUID_WICPixelFormat24bppBGR) << "the format the encoder writes";
  ASSERT_EQ(target->SetSize(3, 2), S_OK);
  double dx = 0, dy = 0;
  // The scaler is asked instead of the frame, so the resolution has to pass through it unchanged
  // for 11811 to reach the output file.
  scaler->GetResolution(&dx, &dy);
  ASSERT_EQ(target->SetResolution(dx, dy), S_OK);
  EXPECT_EQ(encoder->Commit(), WINCODEC_ERR_WRONGSTATE) << "frame not committed";
  // A null rectangle takes the whole source. The pixels come from the scaler, so the frame encoder
  // receives the 3 × 2 result and not the original.
  ASSERT_EQ(target->WriteSource(scaler.p, nullptr), S_OK);
  // The frame is committed before the encoder, as the refusal above shows for the opposite order.
  ASSERT_EQ(target->Commit(), S_OK);
  ASSERT_EQ(encoder->Commit(), S_OK);
  // Released by hand because the file is read back within this scope, before the destructors would
  // run.
  stream.p->Release();
  stream.p = nullptr;
  encoder.p->Release();
  encoder.p = nullptr;

  const Bytes file = bmptest::ReadFile(m_dir + "/out.bmp");
  // Three pixels take 9 bytes, padded to 12 per row.
  ASSERT_EQ(file.size(), 54u + 12 * 2);
  EXPECT_EQ(bmptest::Get32(file, 38), 11811u) << "300 dpi kept";
  // The pair averages: (0 + 100) / 2, (200 + 220) / 2 and (40 + 60) / 2. The shift in the check
  // picks out the red byte.
  const BYTE expected[3] = {50, 210, 50};
  for (int x = 0; x < 3; ++x) EXPECT_EQ(bmptest::Pixel24(file, x, 0) >> 16, expected[x]) << x;
}

TEST_F(WicTest, DecoderErrors) {
  Ref<IWICBitmapDecoder> decoder;
  EXPECT_EQ(m_factory->CreateDecoderFromFilename(Path("missing.bmp").c_str(), nullptr, GENERIC_READ,
                                                 WICDecodeMetadataCacheOnDemand, &decoder),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // 100 bytes are longer than the BMP headers, so the refusal comes from the unknown content and
  // not from the length. No decoder claims the file, whatever its extension says.
  bmptest::WriteFile(m_dir + "/text.bmp", Bytes(100, 'x'));
  EXPECT_EQ(m_factory->CreateDecoderFromFilename(Path("text.bmp").c_str(), nullptr, GENERIC_READ,
                                                 WICDecodeMetadataCacheOnDemand, &decoder),
            WINCODEC_ERR_COMPONENTNOTFOUND);
  // A 100-pixel row takes 300 bytes, so the full image needs 30000. Cutting the file at 200 keeps
  // the 54 header bytes and only 146 bytes of pixels: it is recognised as a BMP, then rejected as
  // damaged, which gives a different error from the text file.
  Bytes cut = bmptest::MakeBmp(100, 100, 24, Bytes(30000, 0));
  cut.resize(200);
  bmptest::WriteFile(m_dir + "/cut.bmp", cut);
  EXPECT_EQ(m_factory->CreateDecoderFromFilename(Path("cut.bmp").c_str(), nullptr, GENERIC_READ,
                                                 WICDecodeMetadataCacheOnDemand, &decoder),
            WINCODEC_ERR_BADIMAGE);
  Ref<IWICBitmapEncoder> encoder;
  const GUID png = {0x1B7CFAF4, 0x713F, 0x473C, {0xBB, 0xCD, 0x61, 0x37, 0x42, 0x5F, 0xAE, 0xAF}};
  EXPECT_EQ(m_factory->CreateEncoder(png, nullptr, &encoder), WINCODEC_ERR_COMPONENTNOTFOUND);
}

TEST(WicApartment, TheFactoryNeedsCom) {
  // This is a plain TEST, so no CoInitializeEx has run for it. The pointer must still be null
  // after the failure.
  IWICImagingFactory* factory = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                             reinterpret_cast<void**>(&factory)),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(factory, nullptr);
}

// The WIC stream is the shell's stream on a file: what it answers before and after InitializeFromFilename, how it
// opens the file for each access, and the answers that used to be its own (a short read, Stat, SetSize, CopyTo).
TEST_F(WicTest, StreamOnAFile) {
  Ref<IWICStream> stream;
  ASSERT_EQ(m_factory->CreateStream(&stream), S_OK);
  const IID* answered[] = {&IID_IUnknown, &IID_ISequentialStream, &IID_IStream, &IID_IWICStream};
  for (const IID* iid : answered) {
    // Every interface must lead to the same object address. A successful query adds a reference,
    // which is given back through the stream.
    void* p = nullptr;
    EXPECT_EQ(stream->QueryInterface(*iid, &p), S_OK);
    EXPECT_EQ(p, static_cast<IWICStream*>(stream.p));
    if (p != nullptr) stream->Release();
  }
  // Starts out non-null on purpose, so the check proves that a failed query clears the output.
  void* none = stream.p;
  EXPECT_EQ(stream->QueryInterface(IID_IWICBitmapDecoder, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);

  BYTE buffer[8] = {};
  ULONG got = 0;
  LARGE_INTEGER zero{};
  STATSTG stat{};
  EXPECT_EQ(stream->Read(buffer, sizeof buffer, &got), WINCODEC_ERR_NOTINITIALIZED);
  EXPECT_EQ(stream->Write(buffer, sizeof buffer, &got), WINCODEC_ERR_NOTINITIALIZED);
  EXPECT_EQ(stream->Seek(zero, STREAM_SEEK_SET, nullptr), WINCODEC_ERR_NOTINITIALIZED);
  EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), WINCODEC_ERR_NOTINITIALIZED);
  // Neither a null name nor a missing file may use up the single initialisation, since the same
  // stream is initialised successfully further down.
  EXPECT_EQ(stream->InitializeFromFilename(nullptr, GENERIC_READ), E_INVALIDARG);
  EXPECT_EQ(stream->InitializeFromFilename(Path("missing.bin").c_str(), GENERIC_READ),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

  // Writing makes the file and holds it alone.
  const std::u16string path = Path("s.bin");
  ASSERT_EQ(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE), S_OK);
  EXPECT_EQ(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE), WINCODEC_ERR_WRONGSTATE);
  SetLastError(0xDEADBEEF);
  // This open offers to share reading and writing, so the violation can only come from the
  // stream's own refusal to share.
  EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                        nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(stream->Write("abcdef", 6, &got), S_OK);
  EXPECT_EQ(got, 6u);
  ULARGE_INTEGER size{};
  // Cuts the six bytes written down to "abcd", the content that the reading half below expects.
  size.QuadPart = 4;
  EXPECT_EQ(stream->SetSize(size), S_OK);
  // STATFLAG_DEFAULT asks for the name as well, unlike STATFLAG_NONAME above. The name is
  // allocated for the caller, who frees it with CoTaskMemFree.
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 4u);
  EXPECT_EQ(stat.grfMode, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE);
  ASSERT_NE(stat.pwcsName, nullptr);
  EXPECT_EQ(std::u16string(stat.pwcsName), path);
  CoTaskMemFree(stat.pwcsName);
  // Dropping the stream ends its exclusive hold on the file. Reading needs a new stream anyway,
  // because one that is initialised cannot be pointed at a file again.
  stream.p->Release();
  stream.p = nullptr;

  // Reading shares the file with readers; a read past the end is a success with fewer bytes.
  ASSERT_EQ(m_factory->CreateStream(&stream), S_OK);
  ASSERT_EQ(stream->InitializeFromFilename(path.c_str(), GENERIC_READ), S_OK);
  // Shares reading only, so it succeeds only if the stream did not open the file for writing.
  HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  // The failed call must not move the position: the next read still gets all four bytes from the
  // start.
  EXPECT_EQ(stream->Read(nullptr, 1, &got), STG_E_INVALIDPOINTER);
  EXPECT_EQ(stream->Read(buffer, sizeof buffer, &got), S_OK);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), got), "abcd");
  Ref<IStream> copy;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &copy), S_OK);
  // The read above left the position at the end and CopyTo starts from the current position, so
  // without this rewind it would copy nothing.
  ASSERT_EQ(stream->Seek(zero, STREAM_SEEK_SET, nullptr), S_OK);
  ULARGE_INTEGER all{}, read{}, written{};
  // Asks for far more than the file holds. The copy stops at the end with success, and both counts
  // report the 4 bytes that were there.
  all.QuadPart = 100;
  EXPECT_EQ(stream->CopyTo(copy.p, all, &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 4u);
  EXPECT_EQ(written.QuadPart, 4u);
}

}  // namespace
