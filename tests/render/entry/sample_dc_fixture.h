// A device context of the sample printer on the plug-in linked into the
// test: the core-driver harness loaded and its PDEV enabled, with the PDEV
// object, the render-core PDEV and the devobj at hand.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "render/entry/oem_pdev.h"
#include "render/entry/oem_uni3.h"
#include "support/forms_printer_util.h"
#include "support/render_harness/render_harness.h"

namespace qvtest {

class SampleDcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Qvpf::RenderProcessAttach(nullptr);
    InstallSamplePrinter();
    render::JobSpec spec;
    spec.printer = u"QV Sample C3050";
    harness_ = std::make_unique<render::CoreDriverHarness>(DllGetClassObject, spec);
    ASSERT_TRUE(harness_->Load() && harness_->EnablePDEV()) << harness_->Error();
    object_ = static_cast<Qvpf::COemPDEVUni*>(harness_->devobj()->pdevOEM);
    pdev_ = object_->GetRenderPdev();
    ASSERT_TRUE(RmIsValidPdev(pdev_));
    dhpdev_ = reinterpret_cast<DHPDEV>(harness_->devobj());
  }
  void TearDown() override {
    harness_.reset();
    Qvpf::RenderProcessDetach();
  }

  std::unique_ptr<render::CoreDriverHarness> harness_;
  Qvpf::COemPDEVUni* object_ = nullptr;
  RmPDEV* pdev_ = nullptr;
  DHPDEV dhpdev_ = nullptr;
};

}  // namespace qvtest
