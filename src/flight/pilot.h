// The pilot's head, thrown about by the aircraft's accelerations and
// turned by the head controls (body coordinates 7..10), and the blood model
// behind grey-out and black-out.
#pragma once

#include "fixpp.h"

// Head commands, and the head axes' gain (131 raw at load, up to 263 while
// an axis is held).
extern Fixpoint pilot_pitch_control, pilot_yaw_control, hm_scale_fac;

// Head model constants: masses, inertias, springs and dampers.
extern const Fixpoint m_h, m_b, I_a, I_b;
extern const Fixpoint kappa_y, kappa_z, kappa_a, kappa_b;
extern const Fixpoint delta_y, delta_z, delta_a, delta_b;

// Second derivatives of the head coordinates of body b, from the body-axis
// force sum (T_X..T_Z) and the commands.
void pilot(int body);
// The head axes (motion 4 and 5) into the commands, in the cockpit view.
void process_head_inputs(Fixpoint dt);
extern "C" void head_slam_home(int pitch, int yaw);
// Puts body 0's head at once at pitch and -yaw, commands to match.
void head_slam_p_y(Fixpoint pitch, Fixpoint yaw);
// The eye's offset added to a body-axis vector.
void pilot_head_coords(Fixpoint& x, Fixpoint& y, Fixpoint& z, int body);
// A vector turned by the head's pitch then yaw (always body 0's head).
void pilot_head_rotation(Fixpoint& a, Fixpoint& b, Fixpoint& c, int body);
// One frame of the blood model; hands grey and black to the screen.
void update_physiology(Fixpoint dt);
