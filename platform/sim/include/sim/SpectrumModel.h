#pragma once
// The sample the simulated instrument looks at: photoelectron lines with their
// spin-orbit partners and inelastic steps on a sloping background, and the secondary
// electrons that rise towards low kinetic energy. The table is data; tests put in their
// own lines.
#include <string>
#include <vector>

namespace sim {

struct SpectralLine {
  std::string name;         // "C 1s"
  double bindingEnergy;     // eV, of the main component
  double intensity;         // counts per second per eV at the top of the main component
  double fwhm;              // natural width, eV
  double partnerSplitting;  // eV above the main component; 0 for a single line
  double partnerRatio;      // partner intensity over main intensity
  double stepFraction;      // height of the inelastic step on the high binding-energy side, per intensity
};

struct SpectrumModel {
  double backgroundIntensity = 0;  // counts per second per eV at binding energy 0
  double backgroundSlope = 0;      // its rise per eV of binding energy
  // Secondary electrons: intensity × exp(−kinetic energy / width) above kinetic energy 0.
  double secondaryIntensity = 0;  // counts per second per eV at kinetic energy 0
  double secondaryWidth = 1;      // eV of kinetic energy in which they fall by e
  double photonEnergy = 1486.6;   // eV: kinetic energy is the photon energy minus the binding energy
  double lorentzianFraction = 0;  // of every line shape, the rest Gaussian
  double relativeResolution = 0;  // analyzer broadening (FWHM) per eV of pass energy
  std::vector<SpectralLine> lines;

  // A few common lines: Al 2p, C 1s, N 1s, O 1s, Si 2p, and those of both reference samples:
  // Au 4f, Cu 2p and Cu 3s.
  static SpectrumModel standard();
  // Clean reference samples: Au 4f and 4d; Cu 2p, 3s and 3p.
  static SpectrumModel gold();
  static SpectrumModel copper();

  // Counts per second per eV at a binding energy, for the analyzer at that pass energy.
  double intensityAt(double bindingEnergy, double passEnergy) const;
  // The same with the lines' widths at that pass energy worked out once, for many energies.
  std::vector<double> widthsAt(double passEnergy) const;
  double intensityAt(double bindingEnergy, const std::vector<double>& widths) const;
};

}  // namespace sim
