#include "steuerung/abbruch.hpp"

namespace kelvora::steuerung {

Operation Abbruch::beginne(const kern::Kontext& ctx) {
  kern::Kontext kontext = ctx.mitAbbruch();
  {
    std::lock_guard g(mu_);
    abbrechen_ = [kontext] { kontext.abbrechen(); };
    ersetzt_ = false;
  }
  return Operation(*this, std::move(kontext));
}

Operation::~Operation() {
  {
    std::lock_guard g(abbruch_.mu_);
    abbruch_.abbrechen_ = nullptr;
    abbruch_.ersetzt_ = false;
  }
  kontext_.abbrechen();
}

void Operation::unumkehrbar() {
  std::lock_guard g(abbruch_.mu_);
  abbruch_.ersetzt_ = true;
}

std::function<bool()> Abbruch::vorDemErsetzen(const kern::Kontext& ctx) {
  // Test and change under one lock: a cancel request is either honoured before
  // replacing starts or refused after.
  return [this, ctx] {
    std::lock_guard g(mu_);
    if (ctx.beendet()) return false;
    ersetzt_ = true;
    return true;
  };
}

bool Abbruch::abbrechen() {
  std::lock_guard g(mu_);
  if (ersetzt_) return false;
  if (abbrechen_) abbrechen_();
  return true;
}

}  // namespace kelvora::steuerung
