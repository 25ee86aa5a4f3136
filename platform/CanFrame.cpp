/*
 * Copies frames between the drive protocol's form and the adapter's; identifier, length and data
 * are all that carries over.
 */
#include "platform/CanFrame.h"

CanFrame ToCanFrame(const CanDriveFrame& drive) {
    CanFrame frame{};
    frame.identifier = drive.identifier;
    frame.extendedFlag = 1;
    frame.dataLength = drive.dataLength;
    // Copies the full array whatever dataLength says.
    for (int i = 0; i < CanDriveFrame::kDataLength; ++i) frame.data[i] = drive.data[i];
    return frame;
}

CanDriveFrame ToDriveFrame(const CanFrame& frame) {
    CanDriveFrame drive;
    drive.identifier = frame.identifier;
    drive.dataLength = frame.dataLength;
    for (int i = 0; i < CanDriveFrame::kDataLength; ++i) drive.data[i] = frame.data[i];
    return drive;
}
