#pragma once

#include <string>
#include <vector>

class CameraDisplayTarget;
class CameraMachineActions;
class VideoCam;

// What the camera display window does, apart from its controls: which
// camera it shows, the circle size, and the Z focus jog while a button is
// held with the pointer on it.
class CamDisplayModel {
public:
    CamDisplayModel(VideoCam& cams, CameraMachineActions& machine);
    ~CamDisplayModel();
    CamDisplayModel(const CamDisplayModel&) = delete;
    CamDisplayModel& operator=(const CamDisplayModel&) = delete;

    std::vector<std::string> CameraNames() const;

    // Shows choice entry `index` (camera index + 1) in `panel`; -1 shows none.
    void Select(int index, CameraDisplayTarget* panel);
    int GetSelected() const { return m_selected; }
    int GetSlot() const { return m_slot; }
    void DetachPreview();

    // The circle controls are shown while the camera's circle is (and
    // without a camera).
    bool IsCircleControlShown() const;
    // The circle's diameter in the unit of its radius, truncated.
    int CircleSliderValue() const;
    void SetCircleDiameter(int value);

    enum class JogEvent { Press, Release, Leave };
    // pointerOnButton: the pointer lies over one of the two Z buttons.
    void Jog(JogEvent event, bool up, bool pointerOnButton);
    bool IsJogRunning() const { return m_jogRunning; }

    void MoveToCrosshair(bool toCamera);
    void OffsetToCrosshair();
    // The window closes: gives its slot back and tells the machine side.
    void Close();

    static constexpr int ZAxis = 2;

private:
    VideoCam& m_cams;
    CameraMachineActions& m_machine;
    int m_selected = -1;
    int m_slot = -1;
    bool m_jogRunning = false;
};
