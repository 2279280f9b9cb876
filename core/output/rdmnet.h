#pragma once
// RDMNet is present only as its two setup options and these calls: the console opens no RDMNet
// connection, so both do nothing beyond answering.
// The base-task stage "rdmnet" (flag 0) and the console link's call (flag 1).
int rdmnet_tick(int flag);
// The NETWORK window's request for endpoints: nothing is sent; 1.
int rdmnet_request_endpoints();
